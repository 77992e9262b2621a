// Every command and format of the tool on a fixed set of built maps (valid, damaged, hostile
// names, unreadable), compared byte for byte with the output recorded in
// tests/cli/recorded/outputs.txt: stdout, stderr and the exit status of each run, and for
// extract the tree it writes. A change to any output byte shows here; when one is meant, set
// QUORVEL_RECORD_OUTPUT=1 to write the file anew and review its diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

#ifndef _WIN32

namespace Quorvel {
namespace {

using testing::BuiltMap;
using testing::MapBuilder;
using testing::PutBytes;
using testing::PutInt32;

// Byte positions in the map's file, although the names read like sizes and a count: WriteMaps
// gives them to PutInt32 as the place to write.
constexpr std::size_t kMetaSize = 0x18;
constexpr std::size_t kFileCount = 0x2C0;
constexpr std::size_t kFileTableSize = 0x2C8;

// Entries are 16 bytes each and field is a byte offset within one: WriteMaps uses 4 for the id, 8
// for the data's offset and 12 for the size. Entry 2, field 4 is TagsOffset + 36.
std::size_t Entry(const BuiltMap& map, std::size_t tag, std::size_t field) {
  return static_cast<std::size_t>(map.TagsOffset) + 16 * tag + field;
}

void WriteWhole(const std::string& path, BuiltMap map, std::int64_t lengthChange = 0) {
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize + lengthChange));
  testing::WriteFile(path, map.FileBytes);
}

// The maps every command runs on, written into `dir` under fixed names.
void WriteMaps(const testing::TempDir& dir) {
  // Built twice, here and again for cut.map, so the data written into this copy does not reach the
  // other.
  MapBuilder sample = testing::SampleMap();
  BuiltMap built = sample.Build();
  // Data that is not all zeros, so that extraction copies real bytes.
  for (std::size_t i = 0; i < 3; ++i) {
    // TagOffsets hold the values of the tag table; taking SecondaryMagic away gives the position
    // in the file.
    std::size_t at = static_cast<std::size_t>(built.TagOffsets[i] - built.SecondaryMagic);
    PutBytes(built.FileBytes, at, "tag " + std::to_string(i) + " data");
  }
  WriteWhole(dir.File("sample.map"), built);

  // Every tag here has 16 bytes, so the names are what varies: paths that climb or start at a
  // root, device names, names that differ only in case, markup, control characters, CSV separators
  // and one of more than 300 characters. Adding or reordering tags changes the recording.
  MapBuilder hostile;
  hostile.AddTag({"bitm", 1, 16, "..\\..\\home\\user\\.profile"})
      .AddTag({"bitm", 2, 16, "\\x"})
      .AddTag({"bitm", 3, 16, "C:\\x"})
      .AddTag({"scnr", 4, 16, "x."})
      .AddTag({"bitm", 5, 16, "CON"})
      .AddTag({"bitm", 6, 16, "aux.txt\\a"})
      .AddTag({"ustr", 7, 16, "\\..\\"})
      .AddTag({"bitm", 8, 16, "Case\\a"})
      .AddTag({"bitm", 9, 16, "case\\A"})
      .AddTag({"bitm", 10, 16, "case\\b"})
      .AddTag({"bitm", 11, 16, "</script><script>alert(1)</script>"})
      .AddTag({"bitm", 12, 16, "line\nbreak\ttab\x1b[31mred"})
      .AddTag({"bitm", 13, 16, "quote\"comma,semi;"})
      .AddTag({"bitm", 14, 16, std::string(300, 'n') + "\\long"})
      .AddTag({"bitm", 15, 16, "100%\\a<b>|c?d*"});
  BuiltMap hostileMap = hostile.Build();
  // An ill-formed name: byte 0xFF in tag 0's name.
  PutBytes(hostileMap.FileBytes, static_cast<std::size_t>(hostileMap.FileTableOffset) + 1, "\xff");
  WriteWhole(dir.File("hostile.map"), hostileMap);

  // Source of both damaged.map and longer.map. Each calls Build anew, so the damage done to one is
  // not in the other. Tags 1 and 4 share a name, and tag 3 has neither name nor data.
  MapBuilder consistent;
  consistent.AddTag({"scnr", 100, 4096, "levels\\a"})
      .AddTag({"bitm", 101, 512, "ui\\b"})
      .AddTag({"snd!", 102, 256, "sound\\c"})
      .AddTag({"ustr", 103, 0, ""})
      .AddTag({"bitm", 104, 64, "ui\\b"});
  BuiltMap damaged = consistent.Build();
  // Tag 1's 512 bytes now run from 100 to 612 within tag 0's 4096, so they lie wholly inside it.
  PutInt32(damaged.FileBytes, Entry(damaged, 1, 8), damaged.TagOffsets[0] + 100);  // overlap
  // 100 is tag 0's id, so tags 0 and 2 now share it.
  PutInt32(damaged.FileBytes, Entry(damaged, 2, 4), 100);                          // duplicate id
  PutInt32(damaged.FileBytes, Entry(damaged, 3, 12), -5);                          // negative
  PutInt32(damaged.FileBytes, kFileCount, 99);
  PutInt32(damaged.FileBytes, kFileTableSize, 5);
  // Tag 4 has 64 bytes, and 0x7FFFFF00 is 255 below the largest 32-bit value, so its end is far
  // beyond the file yet still fits in 32 bits.
  PutInt32(damaged.FileBytes, Entry(damaged, 4, 8), 0x7FFFFF00);  // far past the end
  // Byte 1 of the entry lies before the id at 4, so this puts a control character in the entry's
  // first field and leaves the id alone.
  PutBytes(damaged.FileBytes, Entry(damaged, 2, 1), "\x01");
  WriteWhole(dir.File("damaged.map"), damaged, -10);

  BuiltMap longer = consistent.Build();
  PutInt32(longer.FileBytes, kMetaSize, static_cast<std::int32_t>(longer.FileSize));
  WriteWhole(dir.File("longer.map"), longer, 100);

  WriteWhole(dir.File("empty-table.map"), MapBuilder().Build());

  BuiltMap cut = sample.Build();
  // Cut directly and written with WriteFile, because WriteWhole would resize the bytes to the full
  // FileSize again.
  cut.FileBytes.resize(cut.FileBytes.size() - 20);
  testing::WriteFile(dir.File("cut.map"), cut.FileBytes);
  testing::WriteFile(dir.File("short.map"), testing::Bytes(100, 0));
}

// One entry of the recording; Record writes them in the order that Runs lists them.
struct Run {
  std::string Title;    // what the recording shows for it
  std::string Command;  // bash, run in the maps' folder; $Q is the tool
};

std::vector<Run> Runs() {
  std::vector<Run> runs;
  // WriteMaps writes no missing.map, so each command given this list also meets a file that is not
  // there, after two it cannot read whole. The order of the names is the order in the output.
  const std::string all =
      "sample.map hostile.map damaged.map longer.map empty-table.map cut.map short.map "
      "missing.map";
  // Seven runs: info and dump in two formats, tags in three. The same text serves as title and as
  // arguments, so the recording shows what was run.
  for (std::string command : {"info", "tags", "dump"}) {
    for (std::string format : {"text", "json", "csv"}) {
      if (format == "csv" && command != "tags") continue;
      std::string args = command + " --format " + format + " " + all;
      runs.push_back({args, "\"$Q\" " + args});
    }
  }
  // Patterns are in single quotes so that bash passes the * and [ on to the tool. The two --id
  // values are one identifier written two ways: 0xE08F0001 as a signed 32-bit number is
  // -527499263.
  for (std::string filter :
       {"--class bitm", "--class sky --class scnr", "--name 'ui\\*'", "--name '*[!a-z]*'",
        "--id 0xE08F0001", "--id -527499263", "--class bitm --name '*a*'"}) {
    std::string args = "tags --format csv " + filter + " sample.map hostile.map";
    runs.push_back({args, "\"$Q\" " + args});
  }
  for (std::string format : {"text", "json", "svg"}) {
    std::string args = "layout --format " + format + " " + all;
    runs.push_back({args, "\"$Q\" " + args});
  }
  for (std::string format : {"text", "json"}) {
    for (std::string strict : {"", " --strict"}) {
      std::string args = "check --format " + format + strict + " " + all;
      runs.push_back({args, "\"$Q\" " + args});
    }
  }
  // Three workers may finish in a different order each time, so this can match the recording only
  // if the output does not depend on that.
  runs.push_back({"tags --jobs 3 (same as one job)", "\"$Q\" tags --jobs 3 " + all});
  for (std::string args : {"tags --hash --format text", "tags --hash --format json",
                           "tags --hash --format csv", "dump --hash --format json"}) {
    args += " " + all;
    runs.push_back({args, "\"$Q\" " + args});
  }
  // Extraction: the manifest, then the tree written (path and size of each file).
  const std::string tree =
      " ; echo \"status $?\" >&2; (cd out && find . -type f -printf '%P %s\\n' | LC_ALL=C sort)";
  // All the extract runs share the folder out, so each begins by removing it; files left by an
  // earlier run would be refused or listed.
  for (std::string map : {"sample.map", "hostile.map", "damaged.map"}) {
    runs.push_back({"extract " + map + " --format json, then the tree",
                    "rm -rf out; \"$Q\" extract " + map + " -o out --format json" + tree});
  }
  // The first extract writes only the bitm tags, so the second finds some of its files already
  // there. Its status is echoed at once, before the --force run replaces it.
  runs.push_back({"extract sample.map twice, the second refused, then --force",
                  "rm -rf out; \"$Q\" extract sample.map -o out --class bitm; "
                  "\"$Q\" extract sample.map -o out; echo \"status $?\" >&2; "
                  "\"$Q\" extract sample.map -o out --force --format json" +
                      tree});
  // Sorting and counting fold equal lines of hex into one, so the recording stays short but does
  // not show the order of the lines. The status recorded is that of the last command in the pipe.
  runs.push_back({"extract sample.map -o - --id 0xE08E0000 (bytes, as hex)",
                  "\"$Q\" extract sample.map -o - --id 0xE08E0000 | od -An -tx1 | sort | uniq -c"});
  runs.push_back({"extract sample.map -o - --class bitm --class scnr (usage)",
                  "\"$Q\" extract sample.map -o - --class bitm --class scnr"});
  // Command lines recorded for their errors. The empty one runs the tool with no arguments at all,
  // and 0x1FFFFFFFF needs 33 bits, one more than an identifier has.
  for (std::string usage : {"", "frobnicate sample.map", "tags --format svg sample.map",
                            "tags --id 0x1FFFFFFFF sample.map", "extract sample.map",
                            "layout --format csv sample.map", "tags --jobs 0 sample.map"}) {
    runs.push_back({"usage: " + usage, "\"$Q\" " + usage});
  }
  return runs;
}

// Each command runs inside the maps' folder and names its files relative to it. The temporary
// folder's path differs from run to run, so it must not appear in the output.
std::string Record(const testing::TempDir& dir) {
  std::ostringstream record;
  for (const Run& run : Runs()) {
    testing::ProcessResult result =
        testing::RunShell("cd '" + dir.Path() + "' && Q=\"$QUORVEL\" && " + run.Command);
    record << "### " << run.Title << "\n--- status " << result.ExitStatus << "\n--- stdout\n"
           << result.Out << "--- stderr\n"
           << result.Err;
  }
  return record.str();
}

TEST(RecordedOutputTest, EveryCommandWritesWhatWasRecorded) {
  testing::TempDir dir;
  WriteMaps(dir);
  std::string actual = Record(dir);
  const std::string recordedPath = QUORVEL_RECORDED_OUTPUT;
  // Only a value that begins with 1 records. The test then ends as skipped, so a run that wrote
  // the file cannot be taken for one that compared it.
  if (const char* record = std::getenv("QUORVEL_RECORD_OUTPUT"); record && *record == '1') {
    std::ofstream(recordedPath, std::ios::binary) << actual;
    GTEST_SKIP() << "recorded " << recordedPath;
  }
  std::ifstream file(recordedPath, std::ios::binary);
  // Stops here when the recording is absent, which would otherwise be compared as empty text.
  ASSERT_TRUE(file) << recordedPath;
  std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Compared run by run, so that a failure names the run that changed.
  auto split = [](const std::string& text) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < text.size();) {
      // The cut falls after the newline, so each part starts with its own heading. For "###
      // a\nx\n### b\n" the match is at 7 and the parts are 0 to 8 and 8 to the end. The first
      // heading has no newline before it and is not matched.
      std::size_t next = text.find("\n### ", at);
      next = next == std::string::npos ? text.size() : next + 1;
      parts.push_back(text.substr(at, next - at));
      at = next;
    }
    return parts;
  };
  std::vector<std::string> want = split(expected);
  std::vector<std::string> got = split(actual);
  // A run added or removed stops the test here, before the loop indexes both lists with the same
  // i.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]);
}

}  // namespace
}  // namespace Quorvel

#endif  // _WIN32
