// quorvel extract: where each tag goes, and that nothing is ever written outside the folder,
// through a link, or over a file it was not asked to replace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ProcessResult;
using testing::RunQuorvel;

// A map whose tags hold distinct bytes, so that every extracted file can be compared with its
// slice of the map.
struct DataMap {
  // The builder's result, with FileBytes extended to FileSize and the tag data filled in.
  testing::BuiltMap Built;
  // Indexed by a tag's place in the list given to MakeDataMap, not by its identifier.
  std::vector<testing::Bytes> Data;
};

// Builds the map first, because the offsets are known only then, and afterwards writes a pattern
// over the place of each tag's data, keeping a copy in Data for comparison.
DataMap MakeDataMap(const std::vector<testing::TagEntry>& tags) {
  testing::MapBuilder builder;
  for (const testing::TagEntry& tag : tags) builder.AddTag(tag);
  DataMap map{builder.Build(), {}};
  // The copies below write straight into this buffer, so it must reach the full declared size
  // first.
  map.Built.FileBytes.resize(static_cast<std::size_t>(map.Built.FileSize));
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Tag offsets are stored with SecondaryMagic added; taking it away gives the position in the
    // file. Unsigned 32-bit arithmetic wraps where signed could overflow: 0x10 less 0xFFFFFFF0
    // gives 0x20.
    auto at = static_cast<std::size_t>(static_cast<std::uint32_t>(map.Built.TagOffsets[i]) -
                                       static_cast<std::uint32_t>(map.Built.SecondaryMagic));
    // A negative size would turn into a huge std::size_t, so it counts as no data.
    testing::Bytes data(static_cast<std::size_t>(std::max(tags[i].Size, 0)));
    for (std::size_t k = 0; k < data.size(); ++k) {
      // Both the position and the tag shape the byte: tag 0 starts 1, 8, 15 and tag 1 starts 14,
      // 21, 28. Data taken from the wrong tag therefore does not compare equal.
      data[k] = static_cast<std::uint8_t>(k * 7 + i * 13 + 1);
    }
    std::copy(data.begin(), data.end(), map.Built.FileBytes.begin() + static_cast<long>(at));
    map.Data.push_back(std::move(data));
  }
  return map;
}

// Every regular file and link under `root`, with its content (a link: its target).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string path = entry.path().lexically_relative(root).generic_string();
    // Links are tested first because is_regular_file looks through a link at its target. The
    // iterator does not descend into linked folders by default, so what lies behind one is not
    // listed here.
    if (entry.is_symlink()) {
      files[path] = "-> " + fs::read_symlink(entry.path()).generic_string();
    } else if (entry.is_regular_file()) {
      testing::Bytes bytes = testing::ReadFile(entry.path().string());
      files[path] = std::string(bytes.begin(), bytes.end());
    } else {
      // Folders get a trailing slash and no content, which lets callers tell them from files by
      // the last character.
      files[path + "/"] = "";
    }
  }
  return files;
}

// Gives each test a fresh temporary folder holding the map and an "outside" folder with one known
// file. The output folder is only named, not made, so tests can also check whether the tool
// creates it.
class ExtractToolTest : public ::testing::Test {
 protected:
  // The tags cover a plain path, one climbing with "..", one without data, one with a drive
  // letter, one of 1 MiB and one without a name. Tests refer to them by place, 0 to 5; the
  // identifiers are one higher.
  ExtractToolTest()
      : map_(MakeDataMap({{"scnr", 1, 3000, "levels\\a\\b"},
                          {"bitm", 2, 70000, "..\\..\\outside\\evil"},
                          {"bitm", 3, 0, "empty"},
                          {"snd!", 4, 100, "C:\\x"},
                          {"bitm", 5, 1 << 20, "levels\\big"},
                          {"ustr", 6, 10, ""}})),
        mapPath_(dir_.File("hostile.map")),
        out_(dir_.File("out")) {
    testing::WriteFile(mapPath_, map_.Built.FileBytes);
    fs::create_directories(dir_.File("outside"));
    testing::WriteFile(dir_.File("outside/evil.bitm"), {'k', 'e', 'e', 'p'});
  }

  // Extra arguments go after the fixed ones. The JSON manifest arrives in Out, while the tag data
  // goes to files under out_.
  ProcessResult Extract(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"extract", mapPath_, "-o", out_, "--format", "json"};
    args.insert(args.end(), more.begin(), more.end());
    return RunQuorvel(args);
  }

  std::string Written(const std::string& relative) {
    testing::Bytes bytes = testing::ReadFile(out_ + "/" + relative);
    return std::string(bytes.begin(), bytes.end());
  }
  // Takes the place in the constructor's list, so DataOf(3) belongs to the tag with identifier 4.
  std::string DataOf(std::size_t tag) {
    return std::string(map_.Data[tag].begin(), map_.Data[tag].end());
  }

  // Must stay the first member: members are initialised in the order declared, and mapPath_ and
  // out_ are built from it.
  testing::TempDir dir_;
  DataMap map_;
  std::string mapPath_;
  std::string out_;
};

TEST_F(ExtractToolTest, WritesEveryTagsBytesInsideTheFolderOnly) {
  auto outside = Snapshot(dir_.Path());
  ProcessResult result = Extract();
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_THAT(result.Err, IsEmpty());  // no summary when stderr is not a terminal
  // In tag order, so that index i fits DataOf(i). Backslashes separate folders, ".." parts are
  // dropped, ":" becomes %3A and the class is the extension. The nameless tag is filed under its
  // place, 5, not its identifier, 6.
  const std::vector<std::string> kPaths = {"levels/a/b.scnr", "outside/evil.bitm",
                                           "empty.bitm",      "C%3A/x.snd!",
                                           "levels/big.bitm", "_unnamed/5.ustr"};
  for (std::size_t i = 0; i < kPaths.size(); ++i) {
    SCOPED_TRACE(kPaths[i]);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 1 MiB of binary data.
    EXPECT_TRUE(Written(kPaths[i]) == DataOf(i));
    EXPECT_THAT(result.Out, HasSubstr("\"Path\":\"" + kPaths[i] +
                                      "\",\"Size\":" + std::to_string(map_.Data[i].size()) + "}"));
  }
  EXPECT_THAT(result.Out, HasSubstr(R"({"Number":5,"Class":"ustr","Name":null,"Path")"));
  // Nothing changed outside the folder; inside it, only the files the manifest names.
  auto after = Snapshot(dir_.Path());
  // at throws for a path that has vanished, so a deleted file fails the test as surely as a
  // changed one.
  for (const auto& [path, content] : outside) EXPECT_EQ(after.at(path), content) << path;
  std::size_t files = 0;
  for (const auto& [path, content] : after) {
    // Snapshot marks folders with a trailing slash, so this counts files and links only.
    if (path.rfind("out/", 0) == 0 && path.back() != '/') ++files;
    EXPECT_TRUE(outside.count(path) > 0 || path.rfind("out", 0) == 0) << path;
  }
  EXPECT_EQ(files, kPaths.size());
}

// One refused file makes the status 1, but the other selected tag is still written. With --force
// the same destination is replaced and the run succeeds.
TEST_F(ExtractToolTest, ExistingFilesAreKeptUnlessForced) {
  fs::create_directories(out_ + "/levels/a");
  testing::WriteFile(out_ + "/levels/a/b.scnr", {'o', 'l', 'd'});
  ProcessResult result = Extract({"--class", "scnr", "--class", "snd!"});
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_THAT(result.Err, HasSubstr("tag 0 (levels\\a\\b): " + out_ +
                                    "/levels/a/b.scnr: exists; not replaced"));
  EXPECT_EQ(Written("levels/a/b.scnr"), "old");
  EXPECT_TRUE(Written("C%3A/x.snd!") == DataOf(3));

  result = Extract({"--class", "scnr", "--force"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_TRUE(Written("levels/a/b.scnr") == DataOf(0));
}

#ifndef _WIN32  // making symbolic links on Windows needs a privilege tests do not have
TEST_F(ExtractToolTest, LinksInsideTheFolderAreNeverFollowed) {
  // Taken before any run and compared after both the plain and the forced one.
  auto outside = Snapshot(dir_.File("outside"));
  fs::create_directories(out_);
  // A folder of the map's names is a link to outside; so is a file's destination.
  fs::create_directory_symlink(dir_.File("outside"), out_ + "/levels");
  fs::create_symlink(dir_.File("outside/evil.bitm"), out_ + "/empty.bitm");
  // The linked folder stops tags 0 and 4 and the linked file stops tag 2; the remaining tags are
  // still written, as the check of tag 3 shows.
  ProcessResult result = Extract();
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_THAT(result.Err, HasSubstr(out_ + "/levels: is a symbolic link; not followed"));
  EXPECT_THAT(result.Err, HasSubstr(out_ + "/empty.bitm: exists; not replaced"));
  EXPECT_EQ(Snapshot(dir_.File("outside")), outside);
  EXPECT_TRUE(Written("C%3A/x.snd!") == DataOf(3));

  // --force replaces the link itself with the file, never writing through it.
  result = Extract({"--force", "--class", "bitm", "--name", "empty"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_FALSE(fs::is_symlink(out_ + "/empty.bitm"));
  EXPECT_EQ(Snapshot(dir_.File("outside")), outside);

  // The folder the user names may itself be a link.
  std::string named = dir_.File("named");
  // This has to follow the last comparison with the snapshot, since the extraction now writes into
  // "outside" on purpose. Identifier 4 is the tag named C:\x.
  fs::create_directory_symlink(dir_.File("outside"), named);
  result = RunQuorvel({"extract", mapPath_, "-o", named, "--id", "4"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_TRUE(fs::exists(dir_.File("outside/C%3A/x.snd!")));
}
#endif

TEST_F(ExtractToolTest, DataOutsideTheFileIsReportedAndTheRestWritten) {
  // Tag 3's size is patched to run past the end, tag 2's to be negative.
  testing::PutInt32(map_.Built.FileBytes, static_cast<std::size_t>(map_.Built.TagsOffset) + 60,
                    0x7FFFFFF0);
  // Table entries lie 16 bytes apart with the size 12 bytes in: 2 * 16 + 12 = 44 for tag 2, and 3
  // * 16 + 12 = 60 for tag 3.
  testing::PutInt32(map_.Built.FileBytes, static_cast<std::size_t>(map_.Built.TagsOffset) + 44, -1);
  // The fixture has already written the unpatched map, so the file must be written again.
  testing::WriteFile(mapPath_, map_.Built.FileBytes);
  std::string length = std::to_string(map_.Built.FileBytes.size());
  ProcessResult result = Extract();
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_THAT(result.Err, HasSubstr("quorvel: " + mapPath_ + ": tag 3 (C:\\x): data at 0x"));
  // 2147483632 is 0x7FFFFFF0, just 15 below the largest signed 32-bit value, so adding a data
  // offset of 16 or more would overflow a signed 32-bit end position.
  EXPECT_THAT(result.Err,
              HasSubstr(", 2147483632 bytes, is not within the file (" + length + " bytes)"));
  EXPECT_THAT(result.Err, HasSubstr("tag 2 (empty): data at 0x"));
  EXPECT_FALSE(fs::exists(out_ + "/C%3A/x.snd!"));
  EXPECT_TRUE(Written("levels/big.bitm") == DataOf(4));

  // Identifier 4 is the tag whose size runs past the end. On standard output it must fail before a
  // single byte is written.
  result = RunQuorvel({"extract", mapPath_, "-o", "-", "--id", "4"});
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_THAT(result.Out, IsEmpty());
}

// With "-o -" the output is the tag's bare bytes, so the filters must select exactly one tag.
// Class bitm matches three and identifier 99 none; both are usage errors with nothing written.
TEST_F(ExtractToolTest, OneTagToStandardOutput) {
  ProcessResult result = RunQuorvel({"extract", mapPath_, "-o", "-", "--name", "levels\\big"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_TRUE(result.Out == DataOf(4));
  for (const std::vector<std::string>& filter :
       std::vector<std::vector<std::string>>{{"--class", "bitm"}, {"--id", "99"}}) {
    std::vector<std::string> args{"extract", mapPath_, "-o", "-"};
    args.insert(args.end(), filter.begin(), filter.end());
    result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_THAT(result.Out, IsEmpty());
  }
}

// --tag takes one tag by its place in the table, where identifier and name both repeat.
TEST(ExtractTagNumberTest, TakesExactlyTheNumberedTag) {
  // Only the place tells the first two tags apart by selection; the sizes 40, 50 and 60 make a
  // wrong choice visible in the output.
  DataMap map = MakeDataMap(
      {{"bitm", 7, 40, "a\\same"}, {"bitm", 7, 50, "a\\same"}, {"snd!", 7, 60, "a\\same"}});
  testing::TempDir dir;
  const std::string mapPath = dir.File("twins.map");
  testing::WriteFile(mapPath, map.Built.FileBytes);
  // One run of the tool: Filters are added after the fixed arguments, and the rest is what the run
  // must give.
  struct Case {
    std::vector<std::string> Filters;
    int Status;
    std::string Out;  // the bytes written to standard output
    std::string Err;  // a part of the message
  };
  auto data = [&](std::size_t tag) {
    return std::string(map.Data[tag].begin(), map.Data[tag].end());
  };
  // Malformed numbers are usage errors, status 2. 3 is well formed and wrong only for this table
  // of three tags, numbered 0 to 2, so it fails with status 1.
  const std::vector<Case> kCases = {
      {{"--tag", "1"}, 0, data(1), ""},
      {{"--tag", "0", "--id", "7", "--name", "a\\same"}, 0, data(0), ""},
      {{"--tag", "2", "--class", "snd!"}, 0, data(2), ""},
      // Other filters that leave the numbered tag out leave nothing.
      {{"--tag", "1", "--class", "snd!"}, 2, "", "the filters select 0"},
      {{"--tag", "3"}, 1, "", "twins.map: no tag 3: the table holds 3 tags"},
      {{"--tag", "-1"}, 2, "", "--tag: takes a whole number from 0 to 2147483647"},
      {{"--tag", "0x1"}, 2, "", "--tag: takes a whole number"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args{"extract", mapPath, "-o", "-"};
    args.insert(args.end(), c.Filters.begin(), c.Filters.end());
    SCOPED_TRACE(::testing::PrintToString(c.Filters));
    ProcessResult result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, c.Status) << result.Err;
    EXPECT_TRUE(result.Out == c.Out);
    EXPECT_THAT(result.Err, HasSubstr(c.Err));
  }
  // Into a folder: one file, at the path the whole table gives it, though all three tags share
  // the identifier and two the name too.
  ProcessResult result =
      RunQuorvel({"extract", mapPath, "-o", dir.File("out"), "--tag", "1", "--format", "json"});
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  auto files = Snapshot(dir.File("out"));
  EXPECT_EQ(files.size(), 2u);  // a/ and its one file
  // For a missing path, operator[] gives an empty string, so a file under another name fails the
  // comparison instead of throwing.
  EXPECT_TRUE(files["a/same~1.bitm"] == data(1));
}

// "plain" is a file, so no folder can be made beneath it: a failure at run time, status 1. Leaving
// out -o, or giving two maps, is a usage error, status 2, and must not create the output folder.
TEST_F(ExtractToolTest, AFolderThatCannotBeMadeFailsCleanly) {
  testing::WriteFile(dir_.File("plain"), {'x'});
  ProcessResult result = RunQuorvel({"extract", mapPath_, "-o", dir_.File("plain/sub")});
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_THAT(result.Err, HasSubstr("plain/sub: cannot make the folder"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"extract", mapPath_}, {"extract", mapPath_, mapPath_, "-o", out_}}) {
    EXPECT_EQ(RunQuorvel(args).ExitStatus, 2);
  }
  EXPECT_FALSE(fs::exists(out_));
}

#ifndef _WIN32
TEST_F(ExtractToolTest, AFailedWriteLeavesNoPartOfTheFile) {
  // A file-size limit of 64 KiB with SIGXFSZ ignored: writes past it fail with EFBIG, as on a
  // full disk.
  ProcessResult result = testing::RunShell("ulimit -f 64; trap '' XFSZ; \"$QUORVEL\" extract '" +
                                           mapPath_ + "' -o '" + out_ + "'");
  // 64 KiB is 65536 bytes, so tag 1 with 70000 and tag 4 with 1048576 fail, while the other four
  // fit and must still be written.
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_THAT(result.Err, HasSubstr("tag 1 (..\\..\\outside\\evil): " + out_ +
                                    "/outside/evil.bitm: cannot write: File too large"));
  EXPECT_THAT(result.Err, HasSubstr("tag 4 (levels\\big): "));
  EXPECT_TRUE(Written("levels/a/b.scnr") == DataOf(0));
  EXPECT_TRUE(Written("_unnamed/5.ustr") == DataOf(5));
  // Neither a temporary file, known by ".quorvel-" in its name, nor a shortened file under the
  // final name may remain.
  for (const auto& [path, content] : Snapshot(out_)) {
    EXPECT_EQ(path.find(".quorvel-"), std::string::npos) << path;
    EXPECT_NE(path, "levels/big.bitm");
  }
}
#endif

#ifndef _WIN32
// Many small tags, so that a run takes long enough to be stopped or cut in its middle.
class ManyTagsTest : public ::testing::Test {
 protected:
  // The map is built once and shared by the suite, as the tests only read it; each run removes
  // "out" before it starts. The data sizes cycle through 0, 1 and 2 bytes, so the work lies in the
  // number of files.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    testing::MapBuilder builder;
    for (int i = 0; i < 20000; ++i) builder.AddTag({"bitm", i, i % 3, "x\\t" + std::to_string(i)});
    testing::WriteMapFile(dir_->File("many.map"), builder.Build());
  }
  static void TearDownTestSuite() { delete dir_; }
  static testing::TempDir* dir_;
};
testing::TempDir* ManyTagsTest::dir_ = nullptr;

TEST_F(ManyTagsTest, AClosedManifestReaderStopsTheRunWithAnError) {
  // head leaves after one line and closes the pipe while the tool is still writing its manifest.
  // PIPESTATUS[0] is the tool's own status, not head's, and must be read before another command
  // replaces it.
  ProcessResult result = testing::RunShell(
      "cd '" + dir_->Path() +
      "' && rm -rf out && \"$QUORVEL\" extract many.map -o out --format json "
      "| head -n 1 > lines; echo \"status ${PIPESTATUS[0]}\"; find out -type f | wc -l");
  std::istringstream out(result.Out);
  std::string status, code;
  std::size_t files = 0;
  out >> status >> code >> files;
  EXPECT_EQ(code, "1") << result.Err;
  EXPECT_THAT(result.Err, HasSubstr("quorvel: standard output closed: stopped after "));
  EXPECT_GE(files, 1u);
  // Fewer files than tags shows that the run stopped partway instead of carrying on without a
  // reader.
  EXPECT_LT(files, 20000u);
}

TEST_F(ManyTagsTest, EachStopSignalEndsTheRunAtOnceWithNoTemporaryLeft) {
  for (const char* signal : {"INT", "TERM", "HUP", "QUIT"}) {
    SCOPED_TRACE(signal);
    // The shell waits for out/x/t10.bitm, for up to 3000 sleeps of 0.01 s, about 30 seconds, so
    // that the signal comes once writing is under way. wait then yields the tool's status, and the
    // two find commands count the temporaries and all files left.
    ProcessResult result = testing::RunShell(
        "cd '" + dir_->Path() +
        "' && rm -rf out && { \"$QUORVEL\" extract many.map -o out & "
        "pid=$!; for i in $(seq 3000); do [ -e out/x/t10.bitm ] && break; sleep 0.01; done; kill "
        "-" +
        std::string(signal) +
        " $pid; wait $pid; echo \"status $?\"; }; find out -name '.quorvel-*' | wc -l; "
        "find out -type f | wc -l");
    std::istringstream out(result.Out);
    std::string word;
    int status = 0;
    // Starting at 1 makes the check below fail if the shell's output ends before this number,
    // since the variable then keeps its value.
    std::size_t temporaries = 1, files = 0;
    out >> word >> status >> temporaries >> files;
    // A shell reports a process ended by a signal as 128 plus the signal's number: 130 for INT,
    // which is 2, and 143 for TERM, which is 15. "kill -l" turns the name into the number.
    EXPECT_EQ(status, 128 + std::stoi(testing::RunShell("kill -l " + std::string(signal)).Out))
        << result.Err;
    EXPECT_EQ(temporaries, 0u);
    // The run must have ended before all tags were written; otherwise the signal came too late to
    // show anything.
    EXPECT_LT(files, 20000u);
    EXPECT_THAT(result.Err, HasSubstr("quorvel: interrupted"));
  }
}
#endif

}  // namespace
}  // namespace Quorvel
