// Every JSON output of the tool, on built maps valid, damaged and hostile, validated against
// the schemas of doc/schema/ (python3-jsonschema), and the CSV header against the
// descriptions. What each output holds is tested elsewhere: here, only that it is what the
// descriptions say.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "quorvel/describe/descriptions.hpp"
#include "quorvel/map/format.hpp"
#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using testing::BuiltMap;
using testing::ProcessResult;
using testing::PutBytes;
using testing::PutInt32;
using testing::RunQuorvel;

std::size_t Entry(const BuiltMap& map, std::size_t tag, std::size_t field) {
  return static_cast<std::size_t>(map.TagsOffset) +
         static_cast<std::size_t>(MapFormat::kEntryBytes) * tag + field;
}

struct MapCase {
  const char* Name;
  std::function<BuiltMap()> Make;
  std::int64_t LengthChange = 0;
};

const std::vector<MapCase>& MapCases() {
  static const std::vector<MapCase> kCases = {
      {"sample", [] { return testing::SampleMap().Build(); }},
      {"no-tags", [] { return testing::MapBuilder().Build(); }},
      {"hostile-names",
       [] {
         return testing::MapBuilder()
             .AddTag({"bitm", 1, 16, "</script><b>\"q\"\\\x1b[2J\x7f"})
             .AddTag({"sn\"d", 2, 16, "ill\xff\xfe formed"})
             .AddTag({"ustr", 3, 16, ""})
             .AddTag({"bitm", 4, 16, "..\\..\\up\\\xe2\x80\xae"})
             .Build();
       }},
      {"overlaps",
       [] {
         // Tag 1's data over tag 0's, and the names read from the second entry on.
         BuiltMap m = testing::ConsistentMap().Build();
         PutInt32(m.FileBytes, Entry(m, 1, MapFormat::kEntryOffsetField), m.TagOffsets[0] + 100);
         PutInt32(m.FileBytes, MapFormat::kFileTableOffsetOffset,
                  m.TagsOffset + static_cast<std::int32_t>(MapFormat::kEntryBytes));
         return m;
       }},
      {"negative-size",
       [] {
         BuiltMap m = testing::ConsistentMap().Build();
         PutInt32(m.FileBytes, Entry(m, 1, 12), -5);
         return m;
       }},
      {"bad-text",
       [] {
         BuiltMap m = testing::ConsistentMap().Build();
         PutBytes(m.FileBytes, Entry(m, 3, 1), "\x01");
         return m;
       }},
      {"cut", [] { return testing::ConsistentMap().Build(); }, -10},
      {"unreadable", [] { return testing::ConsistentMap().Build(); }, -100000},
  };
  return kCases;
}

// Writes each case's map; the paths in case order.
std::vector<std::string> WriteMaps(const testing::TempDir& dir) {
  std::vector<std::string> paths;
  for (const MapCase& c : MapCases()) {
    BuiltMap map = c.Make();
    std::int64_t length = std::max<std::int64_t>(100, map.FileSize + c.LengthChange);
    map.FileBytes.resize(static_cast<std::size_t>(length));
    paths.push_back(dir.File(std::string(c.Name) + ".map"));
    testing::WriteFile(paths.back(), map.FileBytes);
  }
  return paths;
}

#ifndef _WIN32
// The schemas are checked by Python's jsonschema, run through a POSIX shell.
void Append(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(SchemaTest, EveryJsonOutputOfBuiltMapsIsWhatItsSchemaSays) {
  testing::TempDir dir;
  const std::vector<std::string> maps = WriteMaps(dir);
  // Output name -> the files holding its documents.
  std::map<std::string, std::vector<std::string>> files;
  auto record = [&](const std::string& output, const std::string& text) {
    std::string file = dir.File(output + ".jsonl");
    if (files[output].empty()) files[output].push_back(file);
    Append(file, text);
  };
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const std::string& map = maps[i];
    SCOPED_TRACE(MapCases()[i].Name);
    for (const char* command : {"tags", "dump", "info", "layout"}) {
      record(command, RunQuorvel({command, map, "--format", "json"}).Out);
    }
    record("tags", RunQuorvel({"tags", map, "--hash", "--format", "json"}).Out);
    record("dump", RunQuorvel({"dump", map, "--hash", "--format", "json"}).Out);
    record("check", RunQuorvel({"check", map, "--format", "json"}).Out);
    record("manifest", RunQuorvel({"extract", map, "-o", dir.File("out" + std::to_string(i)),
                                   "--format", "json"})
                           .Out);
    std::string page = dir.File("page" + std::to_string(i) + ".html");
    if (RunQuorvel({"report", map, "-o", page}).ExitStatus == 0) {
      files["report-data"].push_back(page);
    }
  }
  // Each map against the first and back, every change listed: the unreadable one shows none.
  for (const std::string& map : maps) {
    for (const auto& [a, b] : {std::pair(maps.front(), map), std::pair(map, maps.front())}) {
      record(
          "diff",
          RunQuorvel({"diff", a, b, "--data", "--stat", "--show-moved", "--format", "json"}).Out);
    }
  }
  // Many maps: the run's totals close it, the unreadable map a finding among the others.
  std::vector<std::string> all{"check", "--format", "json"};
  all.insert(all.end(), maps.begin(), maps.end());
  record("check", RunQuorvel(all).Out);

  for (const OutputDescription& output : Outputs()) {
    SCOPED_TRACE(std::string(output.Name));
    const std::vector<std::string>& held = files[std::string(output.Name)];
    ASSERT_FALSE(held.empty()) << "no output made for it";
    std::string command = "/usr/bin/python3 " + Quoted(QUORVEL_SCHEMA_VALIDATOR) + " " +
                          Quoted(QUORVEL_SCHEMA_DIR) + " " + std::string(output.Name);
    for (const std::string& file : held) command += " " + Quoted(file);
    ProcessResult result = testing::RunShell(command + " 2>&1");
    EXPECT_EQ(result.ExitStatus, 0) << result.Out;
  }
}
#endif

TEST(SchemaTest, CsvHeadersAreTheDescriptions) {
  testing::TempDir dir;
  const std::string map = WriteMaps(dir).front();
  for (bool hashes : {false, true}) {
    SCOPED_TRACE(hashes ? "--hash" : "no hashes");
    std::vector<std::string> args{"tags", map, "--format", "csv"};
    if (hashes) args.push_back("--hash");
    ProcessResult result = RunQuorvel(args);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(result.Out.substr(0, result.Out.find('\n') + 1),
              CsvHeaderOf("TagList", "Tag", hashes));
  }
  // A map against itself: the header alone.
  ProcessResult diff = RunQuorvel({"diff", map, map, "--format", "csv"});
  EXPECT_EQ(diff.Out, CsvHeaderOf({"DiffStart", "TagChange", "FieldChange"}, false));
}

}  // namespace
}  // namespace Quorvel
