// quorvel check and quorvel layout on maps built consistent and then damaged in one known way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunQuorvel;

constexpr std::size_t kMetaSize = 0x18;
constexpr std::size_t kFileCount = 0x2C0;
constexpr std::size_t kFileTableOffset = 0x2C4;
constexpr std::size_t kFileTableSize = 0x2C8;

testing::MapBuilder Consistent() { return testing::ConsistentMap(); }

std::size_t Entry(const testing::BuiltMap& map, std::size_t tag, std::size_t field) {
  return static_cast<std::size_t>(map.TagsOffset) + 16 * tag + field;
}
std::int32_t FileOffset(const testing::BuiltMap& map, std::size_t tag) {
  return map.TagOffsets[tag] - map.SecondaryMagic;
}

// The map's bytes as a file: the header's FileSize long, `lengthChange` bytes more or fewer.
void Write(const std::string& path, testing::BuiltMap map, std::int64_t lengthChange = 0) {
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize + lengthChange));
  testing::WriteFile(path, map.FileBytes);
}

struct Finding {
  std::string Check;
  std::string Severity;
  std::int64_t Offset;
  std::string Message;
};

struct Checked {
  int ExitStatus;
  std::vector<Finding> Findings;
  int Errors = -1;
  int Warnings = -1;
};

Checked Check(const std::string& path, bool strict = false) {
  std::vector<std::string> args{"check", path, "--format", "json"};
  if (strict) args.push_back("--strict");
  ProcessResult result = RunQuorvel(args);
  Checked checked{result.ExitStatus, {}};
  std::istringstream lines(result.Out);
  for (std::string line; std::getline(lines, line);) {
    rapidjson::Document json;
    json.Parse(line.c_str());
    EXPECT_FALSE(json.HasParseError()) << line;
    if (json.HasMember("Errors")) {
      checked.Errors = json["Errors"].GetInt();
      checked.Warnings = json["Warnings"].GetInt();
      continue;
    }
    checked.Findings.push_back({json["Check"].GetString(), json["Severity"].GetString(),
                                json["Offset"].GetInt64(), json["Message"].GetString()});
  }
  return checked;
}

TEST(CheckTest, EachDamageIsFoundWithItsCheckSeverityAndOffset) {
  testing::TempDir dir;
  struct Case {
    std::string Check;
    std::string Severity;
    // Damages the map; returns the offset the finding carries and the file's length change.
    std::function<std::int64_t(testing::BuiltMap&, std::int64_t&)> Damage;
  };
  const std::vector<Case> kCases = {
      {"past-end", "error",
       [](testing::BuiltMap& m, std::int64_t&) {
         testing::PutInt32(m.FileBytes, kMetaSize, static_cast<std::int32_t>(m.FileSize));
         return std::int64_t{m.IndexOffset} + m.MetaStart;
       }},
      {"cut", "error",
       [](testing::BuiltMap& m, std::int64_t& change) {
         change = -10;
         return m.FileSize - 10;
       }},
      {"names-past-table", "error",
       [](testing::BuiltMap& m, std::int64_t&) {
         testing::PutInt32(m.FileBytes, kFileTableSize, 5);
         return std::int64_t{m.FileTableOffset} + 5;
       }},
      {"regions-overlap", "error",
       [](testing::BuiltMap& m, std::int64_t&) {
         // The names are read from the second entry on.
         testing::PutInt32(m.FileBytes, kFileTableOffset, m.TagsOffset + 16);
         return std::int64_t{m.TagsOffset} + 16;
       }},
      {"negative-size", "error",
       [](testing::BuiltMap& m, std::int64_t&) {
         testing::PutInt32(m.FileBytes, Entry(m, 1, 12), -5);
         return static_cast<std::int64_t>(Entry(m, 1, 0));
       }},
      {"longer", "warning",
       [](testing::BuiltMap& m, std::int64_t& change) {
         change = 100;
         return m.FileSize;
       }},
      {"count-mismatch", "warning",
       [](testing::BuiltMap& m, std::int64_t&) {
         testing::PutInt32(m.FileBytes, kFileCount, 99);
         return std::int64_t{704};
       }},
      {"outside-meta", "warning",
       [](testing::BuiltMap& m, std::int64_t&) {
         // Tag 2's data moved into the gap after the header.
         testing::PutInt32(m.FileBytes, Entry(m, 2, 8), 1000 + m.SecondaryMagic);
         return std::int64_t{1000};
       }},
      {"data-overlap", "warning",
       [](testing::BuiltMap& m, std::int64_t&) {
         testing::PutInt32(m.FileBytes, Entry(m, 1, 8), m.TagOffsets[0] + 100);
         return std::int64_t{FileOffset(m, 0)} + 100;
       }},
      {"duplicate-id", "warning",
       [](testing::BuiltMap& m, std::int64_t&) {
         testing::PutInt32(m.FileBytes, Entry(m, 2, 4), 100);
         return static_cast<std::int64_t>(Entry(m, 2, 0));
       }},
      {"duplicate-name", "warning",
       [](testing::BuiltMap& m, std::int64_t&) {
         m = Consistent().AddTag({"bitm", 105, 64, "ui\\b"}).Build();
         return static_cast<std::int64_t>(Entry(m, 5, 0));
       }},
      {"bad-text", "warning",
       [](testing::BuiltMap& m, std::int64_t&) {
         std::size_t name = static_cast<std::size_t>(m.FileTableOffset) + 9;  // tag 1's
         testing::PutBytes(m.FileBytes, name + 1, "\xff");
         return static_cast<std::int64_t>(name);
       }},
      {"bad-text", "warning",
       [](testing::BuiltMap& m, std::int64_t&) {
         testing::PutBytes(m.FileBytes, Entry(m, 3, 1), "\x01");
         return static_cast<std::int64_t>(Entry(m, 3, 0));
       }},
  };
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.Check + " " + std::to_string(i));
    testing::BuiltMap map = Consistent().Build();
    std::int64_t change = 0;
    std::int64_t offset = c.Damage(map, change);
    std::string path = dir.File("damaged-" + std::to_string(i) + ".map");
    Write(path, map, change);
    Checked checked = Check(path);
    bool found = false;
    for (const Finding& f : checked.Findings) {
      found = found || (f.Check == c.Check && f.Severity == c.Severity && f.Offset == offset);
    }
    EXPECT_TRUE(found) << ::testing::PrintToString(checked.Findings.size()) << " findings, "
                       << (checked.Findings.empty()
                               ? ""
                               : checked.Findings[0].Check + " at " +
                                     std::to_string(checked.Findings[0].Offset));
    EXPECT_EQ(checked.ExitStatus, checked.Errors > 0 ? 1 : 0);
    if (c.Severity == "error") {
      EXPECT_EQ(checked.ExitStatus, 1);
    }
    EXPECT_EQ(Check(path, true).ExitStatus, 1);
  }
}

TEST(CheckTest, AConsistentMapHasNoFinding) {
  testing::TempDir dir;
  std::string path = dir.File("consistent.map");
  Write(path, Consistent().Build());
  Checked checked = Check(path, /*strict=*/true);
  EXPECT_EQ(checked.ExitStatus, 0);
  EXPECT_TRUE(checked.Findings.empty())
      << checked.Findings[0].Check << ": " << checked.Findings[0].Message;
  EXPECT_EQ(checked.Errors, 0);
  EXPECT_EQ(checked.Warnings, 0);

  ProcessResult text = RunQuorvel({"check", path, dir.File("missing.map")});
  EXPECT_EQ(text.ExitStatus, 1);
  EXPECT_THAT(text.Out, HasSubstr(path + ": 0 errors, 0 warnings"));
  EXPECT_THAT(text.Err, HasSubstr("missing.map: cannot open for reading"));
}

TEST(CheckTest, MessagesNameBothTagsAndEscapeControlCharacters) {
  testing::TempDir dir;
  testing::MapBuilder builder;
  builder.AddTag({"bitm", 1, 100, "first\x1b[2J"}).AddTag({"bitm", 2, 100, "second"});
  testing::BuiltMap map = builder.Build();
  testing::PutInt32(map.FileBytes, Entry(map, 1, 8), map.TagOffsets[0]);
  std::string path = dir.File("m.map");
  Write(path, map);
  ProcessResult result = RunQuorvel({"check", path});
  EXPECT_THAT(result.Out, HasSubstr("warning: data-overlap at 0x"));
  EXPECT_THAT(result.Out, HasSubstr("tag 0 (first\\u{1b}[2J)'s data and tag 1 (second)'s data "
                                    "share 100 bytes"));
  EXPECT_THAT(result.Out, HasSubstr("warning: bad-text"));
}

TEST(LayoutTest, RegionsGapsAndOverlapsOfABuiltMap) {
  testing::TempDir dir;
  testing::BuiltMap map = Consistent().Build();
  // The names read from the second entry on; tag 1's data over tag 0's.
  testing::PutInt32(map.FileBytes, kFileTableOffset, map.TagsOffset + 16);
  testing::PutInt32(map.FileBytes, Entry(map, 1, 8), map.TagOffsets[0] + 100);
  std::string path = dir.File("layout.map");
  Write(path, map);
  ProcessResult result = RunQuorvel({"layout", path, "--format", "json"});
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  rapidjson::Document json;
  json.Parse(result.Out.c_str());
  ASSERT_FALSE(json.HasParseError());
  EXPECT_EQ(json["FileLength"].GetInt64(), map.FileSize);

  std::int64_t meta = std::int64_t{map.IndexOffset} + map.MetaStart;
  std::int64_t table = map.TagsOffset;
  std::int64_t names = map.TagsOffset + 16;
  std::vector<std::string> regions;
  for (const auto& r : json["Regions"].GetArray()) {
    regions.push_back(std::string(r["Kind"].GetString()) + " " +
                      std::to_string(r["Start"].GetInt64()) + " " +
                      std::to_string(r["Length"].GetInt64()) +
                      (r.HasMember("Number") ? " #" + std::to_string(r["Number"].GetInt()) : ""));
  }
  // The names from the second entry: each name runs to the next zero byte of the entries.
  ASSERT_GE(regions.size(), 8u);
  EXPECT_EQ(regions[0], "header 0 724");
  EXPECT_EQ(regions[1], "index-header " + std::to_string(map.IndexOffset) + " 28");
  EXPECT_EQ(regions[2], "tag-table " + std::to_string(table) + " 80");
  EXPECT_THAT(regions[3], ::testing::StartsWith("names " + std::to_string(names) + " "));
  EXPECT_EQ(regions[4],
            "meta " + std::to_string(meta) + " " + std::to_string(4096 + 512 + 256 + 64));
  EXPECT_EQ(regions[5], "tag " + std::to_string(meta) + " 4096 #0");
  EXPECT_EQ(regions[6], "tag " + std::to_string(meta + 100) + " 512 #1");

  std::vector<std::string> overlaps;
  auto side = [](const rapidjson::Value& s) {
    return std::string(s["Kind"].GetString()) +
           (s["Number"].IsNull() ? "" : " " + std::to_string(s["Number"].GetInt()));
  };
  for (const auto& o : json["Overlaps"].GetArray()) {
    overlaps.push_back(std::to_string(o["Start"].GetInt64()) + " " +
                       std::to_string(o["Length"].GetInt64()) + " " + side(o["First"]) + "/" +
                       side(o["Second"]));
  }
  EXPECT_EQ(overlaps.size(), 2u);
  EXPECT_THAT(overlaps[0], ::testing::StartsWith(std::to_string(names) + " "));
  EXPECT_THAT(overlaps[0], ::testing::EndsWith(" tag-table/names"));
  EXPECT_EQ(overlaps.back(), std::to_string(meta + 100) + " 512 tag 0/tag 1");

  std::vector<std::string> gaps;
  for (const auto& g : json["Gaps"].GetArray()) {
    gaps.push_back(std::to_string(g["Start"].GetInt64()) + " " +
                   std::to_string(g["Length"].GetInt64()));
  }
  // After the header up to the index header, the 4 unread bytes of the index header, and the
  // old name table now that the names are read elsewhere.
  ASSERT_GE(gaps.size(), 2u);
  EXPECT_EQ(gaps[0], "724 " + std::to_string(map.IndexOffset - 724));
  EXPECT_EQ(gaps[1], std::to_string(map.IndexOffset + 28) + " 4");
}

TEST(LayoutTest, AMapThatCannotBeReadIsReportedAsElsewhere) {
  testing::TempDir dir;
  std::string cut = dir.File("cut.map");
  testing::WriteFile(cut, testing::Bytes(723, 0));
  for (const char* command : {"layout", "check"}) {
    ProcessResult result = RunQuorvel({command, cut, "--format", "json"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_THAT(result.Err,
                HasSubstr("quorvel: " + cut + ": end of stream reading 4 bytes at offset 720"));
  }
  EXPECT_TRUE(RunQuorvel({"layout", cut, "--format", "json"}).Out.empty());
  EXPECT_EQ(RunQuorvel({"layout", cut, cut, "--format", "svg"}).ExitStatus, 2);
}

// For CI over many maps: an unreadable map is a finding, the totals close the run, and the
// output is the same whatever the number of jobs.
TEST(CheckTest, ManyMapsGiveFindingsInOrderAndTotals) {
  testing::TempDir dir;
  std::vector<std::string> args{"check", "--format", "json"};
  for (int i = 0; i < 12; ++i) {
    std::string path = dir.File("m" + std::to_string(i) + ".map");
    testing::BuiltMap map = Consistent().Build();
    if (i % 4 == 1) testing::PutInt32(map.FileBytes, kFileCount, 99);     // a warning
    if (i % 4 == 2) testing::PutInt32(map.FileBytes, kFileTableSize, 5);  // an error
    Write(path, map, i % 4 == 3 ? -map.FileSize + 100 : 0);               // unreadable
    args.push_back(path);
  }
  ProcessResult one = RunQuorvel([&] {
    auto a = args;
    a.insert(a.begin() + 1, {"--jobs", "1"});
    return a;
  }());
  ProcessResult many = RunQuorvel([&] {
    auto a = args;
    a.insert(a.begin() + 1, {"--jobs", "4"});
    return a;
  }());
  EXPECT_EQ(one.Out, many.Out);
  EXPECT_EQ(one.Err, many.Err);
  EXPECT_EQ(one.ExitStatus, 1);
  std::istringstream lines(one.Out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "{\"Maps\":12,\"WithErrors\":6,\"WithWarningsOnly\":3,\"Unreadable\":3}");
  EXPECT_THAT(one.Out, HasSubstr("\"Check\":\"unreadable\",\"Severity\":\"error\",\"Offset\":"));
  EXPECT_THAT(one.Out, HasSubstr("\"Check\":\"count-mismatch\",\"Severity\":\"warning\""));

  ProcessResult quiet = RunQuorvel({"check", "-q", args[3], args[4]});
  EXPECT_THAT(quiet.Out, ::testing::Not(HasSubstr("m0.map")));
  EXPECT_THAT(quiet.Out, HasSubstr("m1.map: warning: count-mismatch"));
  EXPECT_THAT(quiet.Out, HasSubstr("2 maps: 0 with errors, 1 with warnings only, 0 unreadable"));
  EXPECT_EQ(quiet.ExitStatus, 0);
  EXPECT_EQ(RunQuorvel({"check", "--warnings-as-errors", args[4]}).ExitStatus, 1);
  EXPECT_EQ(RunQuorvel({"check", "--ignore", "count-mismatch", "--strict", args[4]}).ExitStatus, 0);
  ProcessResult unknown = RunQuorvel({"check", "--select", "past-end,nonsense", args[3]});
  EXPECT_EQ(unknown.ExitStatus, 2);
  EXPECT_THAT(unknown.Err, HasSubstr("unknown check 'nonsense'; the checks are past-end, cut,"));
}

}  // namespace
}  // namespace Quorvel
