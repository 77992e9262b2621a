// quorvel check and quorvel layout as a tool: what the library finds and lays out (tested
// in-process in tests/check/ and tests/layout/) reaches the output whole, in JSON Lines with the
// map's count, and the exit status follows the findings, --strict and the options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sstream>

#include "quorvel/check/map_check.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/map/format.hpp"
#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunQuorvel;

// The map's bytes as a file: the header's FileSize long, `lengthChange` bytes more or fewer.
void Write(const std::string& path, testing::BuiltMap map, std::int64_t lengthChange = 0) {
  // The map comes by value, so the caller's bytes stay as they were. A negative change drops bytes
  // from the end and a positive one adds zero bytes; -map.FileSize + 100, as used further down,
  // leaves exactly 100 bytes.
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize + lengthChange));
  testing::WriteFile(path, map.FileBytes);
}

// A newline at the very end gives no extra empty string, so the size is the number of lines
// written, and back() is the last real line.
std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A parse error marks the test as failed and prints the line, but the document still goes back to
// the caller, so the test runs on.
rapidjson::Document Parsed(const std::string& line) {
  rapidjson::Document json;
  json.Parse(line.c_str());
  EXPECT_FALSE(json.HasParseError()) << line;
  return json;
}

// The expected values come from CheckMap run in this process on the same file, so the test fixes
// how findings are passed on, not what they are.
TEST(CheckTest, FindingsReachTheOutputAsTheLibraryMakesThemThenTheMapsCount) {
  testing::TempDir dir;
  // A file shorter than its header says, and one longer: an error and a warning.
  for (std::int64_t change : {-10, 100}) {
    SCOPED_TRACE(change);
    std::string path = dir.File("changed" + std::to_string(change) + ".map");
    Write(path, testing::ConsistentMap().Build(), change);
    CheckReport expected = CheckMap(path);
    // Without a finding the loop below would compare nothing, and the test would pass on an empty
    // report.
    ASSERT_FALSE(expected.Findings.empty());

    ProcessResult result = RunQuorvel({"check", path, "--format", "json"});
    std::vector<std::string> lines = Lines(result.Out);
    // One line for each finding and one for the count. It is an ASSERT because lines[i] and
    // lines.back() below rely on this size.
    ASSERT_EQ(lines.size(), expected.Findings.size() + 1) << result.Out;
    for (std::size_t i = 0; i < expected.Findings.size(); ++i) {
      const Finding& f = expected.Findings[i];
      rapidjson::Document json = Parsed(lines[i]);
      EXPECT_EQ(json["FilePath"].GetString(), path);
      EXPECT_EQ(json["Check"].GetString(), f.Check);
      // Both sides are C strings, so STREQ is needed to compare their text; EXPECT_EQ would
      // compare two pointers.
      EXPECT_STREQ(json["Severity"].GetString(), SeverityName(f.Level));
      EXPECT_EQ(json["Offset"].GetInt64(), f.Offset);
      EXPECT_EQ(json["Message"].GetString(), f.Message);
    }
    rapidjson::Document count = Parsed(lines.back());
    EXPECT_EQ(count["Errors"].GetUint64(), expected.Errors);
    EXPECT_EQ(count["Warnings"].GetUint64(), expected.Warnings);

    // Only errors change the plain exit status: the file 10 bytes short gives 1, the one 100 bytes
    // longer has just a warning and gives 0.
    EXPECT_EQ(result.ExitStatus, expected.Errors > 0 ? 1 : 0);
    // With --strict both files give 1, the one with only a warning included.
    EXPECT_EQ(RunQuorvel({"check", path, "--strict"}).ExitStatus, 1);
  }
}

TEST(CheckTest, AConsistentMapHasNoFinding) {
  testing::TempDir dir;
  std::string path = dir.File("consistent.map");
  Write(path, testing::ConsistentMap().Build());
  // --strict makes the status the stronger proof: even a lone warning would turn this 0 into 1.
  ProcessResult json = RunQuorvel({"check", path, "--strict", "--format", "json"});
  EXPECT_EQ(json.ExitStatus, 0);
  // The whole output is compared, so no other line may appear. The path is put in unescaped, which
  // holds as long as it has no character that JSON must escape.
  EXPECT_EQ(json.Out, "{\"FilePath\":\"" + path + "\",\"Errors\":0,\"Warnings\":0}\n");

  // A map that cannot be opened sets the status to 1 without hiding the good one, whose count is
  // still on stdout while the failure goes to stderr.
  ProcessResult text = RunQuorvel({"check", path, dir.File("missing.map")});
  EXPECT_EQ(text.ExitStatus, 1);
  EXPECT_THAT(text.Out, HasSubstr(path + ": 0 errors, 0 warnings"));
  EXPECT_THAT(text.Err, HasSubstr("missing.map: cannot open for reading"));
}

TEST(LayoutTest, RegionsGapsAndOverlapsAreTheLibrarysLayout) {
  testing::TempDir dir;
  testing::BuiltMap map = testing::ConsistentMap().Build();
  // The names read from the second entry on; tag 1's data over tag 0's.
  testing::PutInt32(map.FileBytes, MapFormat::kFileTableOffsetOffset,
                    map.TagsOffset + static_cast<std::int32_t>(MapFormat::kEntryBytes));
  // The field is that of entry 1, one entry's size past TagsOffset. The new value is tag 0's own
  // table offset plus 100, so tag 1's data begins 100 bytes into tag 0's.
  testing::PutInt32(map.FileBytes,
                    static_cast<std::size_t>(map.TagsOffset + MapFormat::kEntryBytes +
                                             MapFormat::kEntryOffsetField),
                    map.TagOffsets[0] + 100);
  std::string path = dir.File("layout.map");
  Write(path, map);
  // The library reads the same patched file as the tool, so the two results can differ only by
  // what the command does with them.
  MapLayout layout = ReadLayout(path);
  LayoutAnalysis analysis = Analyse(layout);
  // Needed before Overlaps.back() and the index Size() - 1 below, neither of which is valid for an
  // empty list.
  ASSERT_FALSE(analysis.Overlaps.empty());

  ProcessResult result = RunQuorvel({"layout", path, "--format", "json"});
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  // The output is parsed in one piece: layout writes a single document for a map, where check
  // writes one for each line.
  rapidjson::Document json = Parsed(result.Out);
  EXPECT_EQ(json["FileLength"].GetInt64(), layout.FileLength);
  // Reduces a JSON list to pairs of start and length, so that one EXPECT_EQ compares the number,
  // order and place of the spans together.
  auto spans = [](const rapidjson::Value& list) {
    std::vector<std::pair<std::int64_t, std::int64_t>> all;
    for (const auto& each : list.GetArray()) {
      all.emplace_back(each["Start"].GetInt64(), each["Length"].GetInt64());
    }
    return all;
  };
  // Makes the same pairs from the library's lists. The parameter is auto so that regions, gaps and
  // overlaps can all be passed, whatever their element types.
  auto spansOf = [](const auto& list) {
    std::vector<std::pair<std::int64_t, std::int64_t>> all;
    for (const auto& each : list) all.emplace_back(each.Start, each.Length);
    return all;
  };
  EXPECT_EQ(spans(json["Regions"]), spansOf(analysis.Regions));
  EXPECT_EQ(spans(json["Gaps"]), spansOf(analysis.Gaps));
  EXPECT_EQ(spans(json["Overlaps"]), spansOf(analysis.Overlaps));
  // The pairs say nothing of the two parts that overlap, so the last overlap is also checked for
  // its First and Second.
  const rapidjson::Value& last = json["Overlaps"].GetArray()[json["Overlaps"].Size() - 1];
  EXPECT_STREQ(last["First"]["Kind"].GetString(), KindName(analysis.Overlaps.back().First.Kind));
  EXPECT_EQ(last["Second"]["Number"].GetUint(), analysis.Overlaps.back().Second.Number);
}

TEST(LayoutTest, AMapThatCannotBeReadIsReportedAsElsewhere) {
  testing::TempDir dir;
  std::string cut = dir.File("cut.map");
  // The size is one byte short for a read of 4 bytes at offset 720, which needs 724 bytes. The
  // reads before it succeed, and the error must name exactly this offset.
  testing::WriteFile(cut, testing::Bytes(723, 0));
  for (const char* command : {"layout", "check"}) {
    ProcessResult result = RunQuorvel({command, cut, "--format", "json"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_THAT(result.Err,
                HasSubstr("quorvel: " + cut + ": end of stream reading 4 bytes at offset 720"));
  }
  // For layout the failure leaves stdout empty. The same is not asked of check, which also writes
  // an unreadable map as a finding.
  EXPECT_TRUE(RunQuorvel({"layout", cut, "--format", "json"}).Out.empty());
  // Two maps with svg give status 2, not the 1 of an unreadable map, although neither file could
  // be read: the usage error comes first.
  EXPECT_EQ(RunQuorvel({"layout", cut, cut, "--format", "svg"}).ExitStatus, 2);
}

// For CI over many maps: an unreadable map is a finding, the totals close the run, and the
// output is the same whatever the number of jobs.
TEST(CheckTest, ManyMapsGiveFindingsInOrderAndTotals) {
  testing::TempDir dir;
  std::vector<std::string> args{"check", "--format", "json"};
  // i % 4 picks the kind, three maps of each: 0 is consistent, 1 has a warning, 2 an error, 3 is
  // cut to 100 bytes.
  for (int i = 0; i < 12; ++i) {
    std::string path = dir.File("m" + std::to_string(i) + ".map");
    testing::BuiltMap map = testing::ConsistentMap().Build();
    if (i % 4 == 1) testing::PutInt32(map.FileBytes, MapFormat::kFileCountOffset, 99);  // a warning
    if (i % 4 == 2) Write(path, map, -10);                                              // an error
    if (i % 4 != 2) Write(path, map, i % 4 == 3 ? -map.FileSize + 100 : 0);  // unreadable
    args.push_back(path);
  }
  // Each run works on its own copy of the arguments, with the option put in just after the
  // command's name.
  auto withJobs = [&](const char* jobs) {
    std::vector<std::string> a = args;
    a.insert(a.begin() + 1, {"--jobs", jobs});
    return RunQuorvel(a);
  };
  ProcessResult one = withJobs("1");
  ProcessResult many = withJobs("4");
  EXPECT_EQ(one.Out, many.Out);
  EXPECT_EQ(one.Err, many.Err);
  EXPECT_EQ(one.ExitStatus, 1);
  std::vector<std::string> all = Lines(one.Out);
  ASSERT_FALSE(all.empty());
  // An unreadable map counts under WithErrors as well as under Unreadable, so 3 with errors and 3
  // unreadable make 6; the other 3 of the 12 have no finding.
  EXPECT_EQ(all.back(), "{\"Maps\":12,\"WithErrors\":6,\"WithWarningsOnly\":3,\"Unreadable\":3}");
  EXPECT_THAT(one.Out, HasSubstr("\"Check\":\"unreadable\",\"Severity\":\"error\",\"Offset\":"));
  EXPECT_THAT(one.Out, HasSubstr("\"Check\":\"count-mismatch\",\"Severity\":\"warning\""));

  // Three words come before the paths in args, so args[3] is m0.map, which is consistent, and
  // args[4] is m1.map, which has the warning. With -q the consistent map gets no line of its own.
  ProcessResult quiet = RunQuorvel({"check", "-q", args[3], args[4]});
  EXPECT_THAT(quiet.Out, ::testing::Not(HasSubstr("m0.map")));
  EXPECT_THAT(quiet.Out, HasSubstr("m1.map: warning: count-mismatch"));
  EXPECT_THAT(quiet.Out, HasSubstr("2 maps: 0 with errors, 1 with warnings only, 0 unreadable"));
  EXPECT_EQ(quiet.ExitStatus, 0);
  EXPECT_EQ(RunQuorvel({"check", "--warnings-as-errors", args[4]}).ExitStatus, 1);
  // An ignored check no longer counts for --strict either, so the map's only warning leaves the
  // status at 0.
  EXPECT_EQ(RunQuorvel({"check", "--ignore", "count-mismatch", "--strict", args[4]}).ExitStatus, 0);
  // One unknown name refuses the whole run, even with a known name beside it.
  ProcessResult unknown = RunQuorvel({"check", "--select", "past-end,nonsense", args[3]});
  EXPECT_EQ(unknown.ExitStatus, 2);
  EXPECT_THAT(unknown.Err, HasSubstr("unknown check 'nonsense'; the checks are past-end, cut,"));
}

}  // namespace
}  // namespace Quorvel
