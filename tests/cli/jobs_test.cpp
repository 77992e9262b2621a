// Many maps at once: the output is the same whatever the number of workers, and stays bounded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "cli/ordered_output.hpp"
#include "cli/path_list.hpp"
#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ProcessResult;
using testing::RunQuorvel;

// Good maps of several sizes (one large enough that its output outgrows what a waiting worker
// may hold) mixed with maps that fail in different ways.
class ManyMapsTest : public ::testing::Test {
 protected:
  // The list starts with the large map and then repeats six paths three times, 19 in all. In each
  // round small and medium succeed, while cut, missing, empty and the folder itself fail. The
  // tests below depend on this order and these counts.
  ManyMapsTest() {
    std::string small = dir_.File("small.map");
    testing::WriteMapFile(small, testing::SyntheticMap(3, 0).Build());
    // With no tag entries, the word the secondary magic is worked out from lies past the end.
    std::string empty = dir_.File("no tags.map");
    testing::WriteMapFile(empty, testing::MapBuilder().Build());
    std::string medium = dir_.File("medium.map");
    testing::WriteMapFile(medium, testing::SyntheticMap(2000, 0).Build());
    std::string large = dir_.File("large.map");
    testing::WriteMapFile(large, testing::SyntheticMap(45000, 0).Build(), false);
    std::string cut = dir_.File("cut.map");
    // 723 zero bytes are what brings the "end of stream" message that the format test looks for.
    testing::WriteFile(cut, testing::Bytes(723, 0));
    std::string missing = dir_.File("missing.map");
    // The large map comes first, so its output must precede that of the 18 others: workers that
    // finish the smaller ones early have to wait their turn.
    paths_.push_back(large);
    for (int round = 0; round < 3; ++round) {
      for (const std::string& path : {small, cut, medium, missing, empty, dir_.Path()}) {
        paths_.push_back(path);
      }
    }
  }

  // Puts the worker count and then every path of the fixture after the command's own options. The
  // arguments are taken by value because they are extended here.
  ProcessResult Run(std::vector<std::string> args, const std::string& jobs) {
    args.insert(args.end(), {"--jobs", jobs});
    args.insert(args.end(), paths_.begin(), paths_.end());
    return RunQuorvel(args);
  }

  testing::TempDir dir_;
  std::vector<std::string> paths_;
};

TEST_F(ManyMapsTest, EveryFormatIsTheSameWithOneWorkerAndWithEight) {
  const std::vector<std::vector<std::string>> kCommands = {
      {"info"},
      {"info", "--format", "json"},
      {"tags"},
      {"tags", "--format", "json"},
      {"tags", "--format", "csv"},
      {"tags", "--format", "csv", "--class", "bitm"},
      {"dump"},
      {"dump", "--format", "json"}};
  for (const auto& command : kCommands) {
    SCOPED_TRACE(::testing::PrintToString(command));
    ProcessResult one = Run(command, "1");
    ProcessResult eight = Run(command, "8");
    // One failing map is enough for status 1, although the good maps are still printed. Both runs
    // must agree on that too.
    EXPECT_EQ(one.ExitStatus, 1);
    EXPECT_EQ(eight.ExitStatus, 1);
    // Two empty outputs would also be equal, so the comparison below needs some output to mean
    // anything.
    EXPECT_GT(one.Out.size(), 0u);
    // Compared as a bool, so that a mismatch does not print both outputs, which hold the rows of
    // tens of thousands of tags.
    EXPECT_TRUE(one.Out == eight.Out) << "outputs differ";
    EXPECT_EQ(one.Err, eight.Err);
    EXPECT_THAT(one.Err, HasSubstr("cut.map: end of stream"));
  }
}

// Twelve lines are expected, four failing paths in each of three rounds, in the constructor's
// order with the good maps left out. A change to that list must be made here as well. Only the
// start of each line is matched, since the reason differs from one failure to the next.
TEST_F(ManyMapsTest, ErrorsComeInTheOrderOfTheMaps) {
  ProcessResult result = Run({"info"}, "8");
  std::vector<::testing::Matcher<std::string>> expected;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& path :
         {dir_.File("cut.map"), dir_.File("missing.map"), dir_.File("no tags.map"), dir_.Path()}) {
      expected.push_back(::testing::StartsWith("quorvel: " + path + ": "));
    }
  }
  std::vector<std::string> lines;
  std::istringstream in(result.Err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_THAT(lines, ::testing::ElementsAreArray(expected));
}

TEST_F(ManyMapsTest, ClosedPipeStopsEveryWorker) {
#ifdef _WIN32
  GTEST_SKIP() << "runs a bash pipeline into head, as scripts on POSIX use the tool";
#else
  std::string list;
  // 200 copies leave far more output than three lines, so the workers are still busy when head
  // exits and closes the pipe.
  for (int copy = 0; copy < 200; ++copy) list += "'" + dir_.File("large.map") + "' ";
  ProcessResult result =
      testing::RunShell("set -o pipefail; \"$QUORVEL\" tags --jobs 8 " + list + "| head -n 3");
  // With pipefail the status is the tool's own if it fails, not just that of head. Zero with
  // nothing on stderr means a closed pipe counts as a quiet end.
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_THAT(result.Err, IsEmpty());
#endif
}

// A separator at the very end closes the last entry instead of opening an empty one, whereas two
// in a row do give an empty entry between them.
TEST(PathListTest, SplitsOnTheSeparatorWithAnOptionalLastOne) {
  using cli::SplitPathList;
  EXPECT_THAT(SplitPathList("", '\n'), IsEmpty());
  EXPECT_THAT(SplitPathList("a\nb c\n", '\n'), ElementsAre("a", "b c"));
  EXPECT_THAT(SplitPathList("a\nb", '\n'), ElementsAre("a", "b"));
  EXPECT_THAT(SplitPathList("a\n\nb\n", '\n'), ElementsAre("a", "", "b"));
  // The length is given because the literal holds NULs: 8 characters, a NUL, "b" and a NUL make
  // 11. Without it the string would end at the first NUL.
  EXPECT_THAT(SplitPathList(std::string("new\nline\0b\0", 11), '\0'),
              ElementsAre("new\nline", "b"));
}

class FilesFromTest : public ::testing::Test {
 protected:
  FilesFromTest() {
    for (std::string name : {"a.map", "with space.map", "new\nline.map"}) {
#ifdef _WIN32
      if (name.find('\n') != std::string::npos) continue;  // no such file name on Windows
#endif
      testing::WriteMapFile(dir_.File(name), testing::SyntheticMap(2, 0).Build());
      maps_.push_back(dir_.File(name));
    }
  }

  // The maps' paths as `info --format json` lists them.
  static std::vector<std::string> Shown(const ProcessResult& result) {
    std::vector<std::string> paths;
    for (std::size_t at = 0; (at = result.Out.find("{\"FilePath\":\"", at)) != std::string::npos;) {
      // 13 is the length of the text searched for, so the position moves to the path's first
      // character. The path then runs to the next quote, which holds as long as no name contains
      // one.
      at += 13;
      std::string path = result.Out.substr(at, result.Out.find('"', at) - at);
      for (std::size_t n; (n = path.find("\\n")) != std::string::npos;) path.replace(n, 2, "\n");
      paths.push_back(path);
    }
    return paths;
  }

  testing::TempDir dir_;
  std::vector<std::string> maps_;
};

TEST_F(FilesFromTest, PathsComeFromTheCommandLineThenTheList) {
  std::string lines = dir_.File("lines.txt");
  std::string list;
  for (std::size_t i = 1; i < maps_.size(); ++i) {
    // A name holding a newline cannot be an entry of a list split on newlines, so only the second
    // map is listed here. The NUL-separated list below carries all of them.
    if (maps_[i].find('\n') == std::string::npos) list += maps_[i] + "\n";
  }
  testing::WriteFile(lines, testing::Bytes(list.begin(), list.end() - 1));  // no last newline
  ProcessResult result = RunQuorvel({"info", maps_[0], "--files-from", lines, "--format", "json"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_THAT(Shown(result), ElementsAre(maps_[0], maps_[1]));

  std::string nul = dir_.File("zero-separated.list");  // "nul.*" is a device on Windows
  std::string nulList;
  for (const std::string& map : maps_) nulList += map + '\0';
  testing::WriteFile(nul, testing::Bytes(nulList.begin(), nulList.end()));
  result = RunQuorvel({"info", "--files-from", nul, "-0", "--format", "json", "-j", "2"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_EQ(Shown(result), maps_);
}

TEST_F(FilesFromTest, AnEmptyEntryIsAnEmptyPath) {
  std::string list = dir_.File("list.txt");
  std::string text = maps_[0] + "\n\n" + maps_[0] + "\n";
  testing::WriteFile(list, testing::Bytes(text.begin(), text.end()));
  ProcessResult result = RunQuorvel({"info", "--files-from", list, "--format", "json"});
  // The empty middle entry fails by itself: the maps before and after it are still shown.
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_THAT(Shown(result), ElementsAre(maps_[0], maps_[0]));
  // As for an empty path on the command line: the message has no path to start with.
  EXPECT_THAT(result.Err, ::testing::StartsWith("quorvel: cannot open for reading"));
}

TEST_F(FilesFromTest, ReadsStandardInputFromFindPrint0) {
#ifdef _WIN32
  GTEST_SKIP() << "runs find in a bash pipeline";
#else
  // find gives names in no fixed order, so they are sorted here and in the expected list.
  ProcessResult result = testing::RunShell("find '" + dir_.Path() +
                                           "' -name '*.map' -print0 | sort -z | \"$QUORVEL\" " +
                                           "info --format json --files-from - --null");
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  std::vector<std::string> sorted = maps_;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Shown(result), sorted);
#endif
}

// Status 2 with the usage text shows that the options or the list were refused before any map was
// opened. A map that cannot be read gives status 1 instead. An empty list is refused too, as it
// leaves no map to work on.
TEST(JobsUsageTest, BadCountsAndListsAreUsageErrors) {
  testing::TempDir dir;
  std::string emptyList = dir.File("empty.txt");
  testing::WriteFile(emptyList, {});
  const std::vector<std::vector<std::string>> kCases = {
      {"info", "--jobs", "0", "x.map"},     {"info", "-j", "-3", "x.map"},
      {"tags", "--jobs", "many", "x.map"},  {"info", "--files-from", dir.File("no such list")},
      {"info", "--files-from", dir.Path()}, {"info", "--files-from", emptyList}};
  for (const auto& args : kCases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    ProcessResult result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_THAT(result.Out, IsEmpty());
    EXPECT_THAT(result.Err, HasSubstr("usage: quorvel"));
  }
}

// The window: a worker takes a map only while fewer than `window` maps are not yet done.
TEST(OrderedOutputTest, WorkersWaitForTheWriterBeyondTheWindow) {
  cli::OrderedOutput ordered(4, 2, 1 << 20);
  EXPECT_EQ(ordered.NextMap(), 0u);
  EXPECT_EQ(ordered.NextMap(), 1u);
  // Atomic because the worker may write it while this thread reads it, before the join.
  std::atomic<bool> tookThird{false};
  std::thread worker([&] {
    EXPECT_EQ(ordered.NextMap(), 2u);
    tookThird = true;
  });
  // Gives the worker time to reach the wait. If it starts late the check below still passes, so a
  // slow machine cannot make it fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(tookThird);
  ordered.SetState(0, cli::OrderedOutput::State::Failed, "m0");
  EXPECT_EQ(ordered.Outcome(0), cli::OrderedOutput::State::Failed);
  // Map 1 is still not done, so finishing map 0 leaves one place in the window of two, and the
  // worker gets map 2. If this did not wake it, the join would hang.
  ordered.Done(0);
  worker.join();
  EXPECT_TRUE(tookThird);
  // Maps 1 and 2 are still not done, so the window is full again and NextMap would wait. After
  // Stop it returns nothing instead, although map 3 was never taken.
  ordered.Stop();
  EXPECT_EQ(ordered.NextMap(), std::nullopt);
}

}  // namespace
}  // namespace Quorvel
