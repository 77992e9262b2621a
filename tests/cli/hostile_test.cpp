// The tool against what it is handed: option values out of range, endless lists, memory
// running out, a reader slower than the tool, names holding controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "cli/path_list.hpp"
#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

// A sanitizer's tool reserves terabytes of address space and keeps freed memory aside: it can
// neither start under `ulimit -v` nor show a peak that means anything.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVEL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVEL_SANITIZED 1
#endif
#endif

namespace Quorvel {
namespace {

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProcessResult;
using testing::RunQuorvel;
using ::testing::StartsWith;

class HostileInputTest : public ::testing::Test {
 protected:
  HostileInputTest() : map_(dir_.File("small.map")) {
    testing::WriteMapFile(map_, testing::SyntheticMap(20, 0).Build());
  }

  // The names of the files in the test's folder.
  std::vector<std::string> FilesLeft() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  testing::TempDir dir_;
  std::string map_;
};

TEST_F(HostileInputTest, EveryNumericOptionTakesItsRangeAndSaysItOtherwise) {
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Says;  // on stderr; empty for a value taken
  };
  const std::string kChecks = "takes a whole number from 0 to 2147483647";
  const std::string kJobs = "takes a whole number from 1 to 65536";
  const std::string kIdentifiers =
      "takes a 32-bit identifier, decimal from -2147483648 to 2147483647 or hex from 0x0 to "
      "0xFFFFFFFF";
  const Case cases[] = {
      {{"check", "--max-per-check", "0"}, 0, ""},
      {{"check", "--max-per-check", "2147483647"}, 0, ""},
      {{"check", "--max-per-check=7"}, 0, ""},
      {{"check", "--max-per-check", "-1"}, 2, kChecks + ", not '-1'"},
      {{"check", "--max-per-check", "18446744073709551616"}, 2, kChecks},
      {{"check", "--max-per-check", "2147483648"}, 2, kChecks},
      {{"check", "--max-per-check", ""}, 2, kChecks + ", not ''"},
      {{"check", "--max-per-check", "+5"}, 2, kChecks},
      {{"check", "--max-per-check", "5x"}, 2, kChecks},
      {{"check", "--max-per-check", "0x10"}, 2, kChecks},
      {{"check", "--max-per-check", " 5"}, 2, kChecks},
      {{"info", "--jobs", "1"}, 0, ""},
      {{"info", "-j", "65536"}, 0, ""},
      {{"info", "--jobs", "0"}, 2, kJobs + ", not '0'"},
      {{"layout", "-j", "65537"}, 2, kJobs},
      {{"check", "--jobs", "-3"}, 2, kJobs},
      {{"tags", "--jobs", ""}, 2, kJobs},
      {{"dump", "--jobs", "99999999999999999999"}, 2, kJobs},
      {{"tags", "--id", "-2147483648"}, 0, ""},
      {{"tags", "--id", "0xFFFFFFFF"}, 0, ""},
      {{"tags", "--id", "2147483648"}, 2, kIdentifiers + ", not '2147483648'"},
      {{"tags", "--id", "0x100000000"}, 2, kIdentifiers},
      {{"tags", "--id", ""}, 2, kIdentifiers + ", not ''"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.Args) shown += "'" + arg + "' ";
    SCOPED_TRACE(shown);
    std::vector<std::string> args = c.Args;
    args.push_back(map_);
    ProcessResult result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, c.Status) << result.Err;
    if (c.Says.empty()) {
      EXPECT_THAT(result.Err, Not(HasSubstr("takes a")));
    } else {
      EXPECT_THAT(result.Err, HasSubstr(c.Says));
      EXPECT_THAT(result.Err, HasSubstr("Try 'quorvel --help'"));
      EXPECT_EQ(result.Out, "");
    }
  }
}

TEST(PathListTest, AnEntryLongerThanAnyPathOrOneTooManyEndsTheList) {
  // The system's longest path is found from the error: one byte more than it is refused.
  std::size_t limit = 1;
  try {
    cli::SplitPathList(std::string(1 << 20, 'a'), '\n');
    FAIL() << "a megabyte line was taken";
  } catch (const cli::PathListError& e) {
    EXPECT_THAT(e.what(), HasSubstr("line 1 is longer than the longest path"));
    std::string what = e.what();
    limit = std::stoul(what.substr(what.find('(') + 1));
  }
  EXPECT_GE(limit, 256u);
  EXPECT_EQ(cli::SplitPathList(std::string(limit, 'a') + "\nb", '\n').size(), 2u);
  try {
    cli::SplitPathList("a\n" + std::string(limit + 1, 'a'), '\n');
    FAIL() << "a line past the limit was taken";
  } catch (const cli::PathListError& e) {
    EXPECT_THAT(e.what(), HasSubstr("line 2 is longer"));
  }
  try {
    cli::SplitPathList(std::string(cli::kMostListedPaths + 1, '\0'), '\0');
    FAIL() << "more paths than a list may hold were taken";
  } catch (const cli::PathListError& e) {
    EXPECT_THAT(e.what(), HasSubstr("entry " + std::to_string(cli::kMostListedPaths + 1)));
  }
}

#ifndef _WIN32
TEST_F(HostileInputTest, EndlessListsEndInAUsageError) {
  struct Case {
    std::string Args;
    std::string Says;
  };
  const Case cases[] = {
      {"--files-from /dev/zero", "/dev/zero: line 1 is longer than the longest path"},
      {"--files-from - < /dev/zero", "-: line 1 is longer than the longest path"},
      {"--files-from /dev/zero -0", "paths a list may hold"},
      {"--files-from - < <(yes x)", "paths a list may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    ProcessResult result = testing::RunShell("\"$QUORVEL\" info " + c.Args);
    EXPECT_EQ(result.ExitStatus, 2) << result.Err;
    EXPECT_THAT(result.Err, HasSubstr(c.Says));
    EXPECT_EQ(result.Out, "");
  }
}

// Memory running out, under `ulimit -v` at a few heights: every command either does its work
// or says "MAP: out of memory" (while reading the tag table, the reader's own message to that
// end) and exits 1; never a signal, never a temporary left.
TEST_F(HostileInputTest, MemoryRunningOutIsAnErrorNamingTheMap) {
#ifdef QUORVEL_SANITIZED
  GTEST_SKIP() << "a sanitizer's tool cannot start under ulimit -v";
#endif
  std::string big = dir_.File("big.map");
  testing::WriteMapFile(big, testing::SyntheticMap(300000, 0).Build());
  const std::vector<std::string> commands = {
      "report " + big + " -o " + dir_.File("page.html"),
      "check " + big,
      "layout " + big,
      "tags " + big,
      "extract " + big + " -o " + dir_.File("out"),
  };
  for (const std::string& command : commands) {
    std::size_t outOfMemory = 0;
    // No more than 70 MB: above it a run may go on, slowly, as the C library's allocator asks
    // again, at every allocation of a thread, for the arena the limit refuses and falls back to
    // one mapping an allocation (report: 17 s at 100 MB, extract in a debug build: minutes at
    // 200 MB).
    for (int megabytes : {24, 40, 70}) {
      SCOPED_TRACE(command + " under " + std::to_string(megabytes) + " MB");
      std::filesystem::remove_all(dir_.File("out"));
      ProcessResult result = testing::RunShell("ulimit -v " + std::to_string(megabytes * 1024) +
                                               " && exec \"$QUORVEL\" " + command + " > /dev/null");
      if (result.ExitStatus == 1) {
        EXPECT_THAT(result.Err,
                    AnyOf(Eq("quorvel: " + big + ": out of memory\n"),
                          AllOf(StartsWith("quorvel: " + big + ": cannot create the tag arrays"),
                                EndsWith(": out of memory\n"))));
        ++outOfMemory;
      } else {
        EXPECT_EQ(result.ExitStatus, 0) << result.Err;
      }
      for (const std::string& name : FilesLeft()) {
        EXPECT_THAT(name, Not(HasSubstr(".quorvel-")));
      }
    }
    EXPECT_GT(outOfMemory, 0u) << command << ": memory never ran out";
  }
}

// A signal while the page is being written: the tool stops with the signal's status, and
// neither the temporary nor a partial page is left.
TEST_F(HostileInputTest, ASignalWhileAPageIsWrittenLeavesNoTemporary) {
  std::string big = dir_.File("big.map");
  testing::WriteMapFile(big, testing::SyntheticMap(300000, 0).Build());
  for (const std::string signal : {"INT", "TERM", "HUP", "QUIT"}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(dir_.File("page.html"));
    // The signal goes once the temporary is there, unless the page is done first.
    ProcessResult result = testing::RunShell(
        "cd " + dir_.Path() + " && { \"$QUORVEL\" report big.map -o page.html & pid=$!; " +
        "until ls page.html.quorvel-* > /dev/null 2>&1 || ! kill -0 $pid 2> /dev/null; do :; " +
        "done; kill -" + signal + " $pid; wait $pid; echo $?; }");
    int status = std::stoi(result.Out);
    if (status != 0) {
      EXPECT_EQ(status, 128 + std::stoi(testing::RunShell("kill -l " + signal).Out));
      EXPECT_FALSE(std::filesystem::exists(dir_.File("page.html")));
    }
    for (const std::string& name : FilesLeft()) EXPECT_THAT(name, Not(HasSubstr(".quorvel-")));
  }
}

// Standard output that another program left non-blocking, read only after a while: the tool
// waits for the reader instead of failing with EAGAIN.
TEST_F(HostileInputTest, ANonBlockingOutputIsWaitedFor) {
  std::string path = dir_.File("mid.map");
  testing::WriteMapFile(path, testing::SyntheticMap(20000, 0).Build());
  ProcessResult plain = RunQuorvel({"tags", path});
  ASSERT_EQ(plain.ExitStatus, 0) << plain.Err;
  ASSERT_GT(plain.Out.size(), std::size_t{1} << 20);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::string tool = QUORVEL_CLI_PATH;
  std::vector<char*> args = {tool.data(), const_cast<char*>("tags"), path.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // The pipe fills long before the tool is done; reading starts only once it has.
  std::string out;
  char chunk[1 << 16];
  for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) != 0;) {
    if (n > 0) out.append(chunk, static_cast<std::size_t>(n));
    if (out.size() == static_cast<std::size_t>(n)) ::usleep(200000);
  }
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(out, plain.Out);
}

// A reader that waits: what the tool holds of the map being written stays bounded, far below
// that map's output, whereas buffering it all would hold it whole.
TEST_F(HostileInputTest, OutputForASlowReaderIsHeldBoundedNotWhole) {
#ifdef QUORVEL_SANITIZED
  GTEST_SKIP() << "a sanitizer holds freed memory: the peak says nothing of the tool's";
#endif
  std::vector<std::string> maps = {dir_.File("a.map"), dir_.File("b.map")};
  for (const std::string& path : maps) {
    testing::WriteMapFile(path, testing::SyntheticMap(300000, 0).Build());
  }
  std::string list = maps[0] + " " + maps[1];
  // The peak of reading the maps with hardly any output: this process's first child, so
  // RUSAGE_CHILDREN holds its peak alone.
  ProcessResult plain = RunQuorvel({"info", "-j", "2", maps[0], maps[1]});
  ASSERT_EQ(plain.ExitStatus, 0) << plain.Err;
  struct rusage usage {};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  long readingKiB = usage.ru_maxrss;
  ProcessResult fast = testing::RunShell("\"$QUORVEL\" tags " + maps[0] + " | wc -c");
  long outputKiB = std::stol(fast.Out) / 1024;
  ASSERT_GT(outputKiB, 8 * 1024) << "the map's output is too small to show anything";

  // The reader opens the pipe and does not read for a while: the tool fills the pipe and
  // waits, and its peak so far is read from /proc before the reader drains it.
  ProcessResult slow = testing::RunShell(
      "cd " + dir_.Path() + " && mkfifo pipe && { \"$QUORVEL\" tags -j 2 " + list +
      " > pipe & pid=$!; exec 3< pipe; sleep 2; grep VmHWM /proc/$pid/status; "
      "cat <&3 > /dev/null; wait $pid; }");
  ASSERT_EQ(slow.ExitStatus, 0) << slow.Err;
  long peakKiB = std::stol(slow.Out.substr(slow.Out.find(':') + 1));
  EXPECT_LT(peakKiB - readingKiB, outputKiB / 2)
      << "peak " << peakKiB << " KiB against " << readingKiB << " KiB for the reading alone";
}
#endif

// Names holding controls: text output and messages show them as escapes, JSON keeps them as
// data.
TEST_F(HostileInputTest, ControlsInNamesAreShownAsEscapesInTextAndKeptInJson) {
  struct Case {
    std::string Name;
    std::string Shown;
  };
  const Case cases[] = {
      {"csi\xC2\x9B"
       "2J",
       "csi\\u{9b}2J"},
      {"rtl\\\xE2\x80\xAEgnp.exe", "rtl\\\\u{202e}gnp.exe"},
      {"isolate\xE2\x81\xA6x\xE2\x81\xA9", "isolate\\u{2066}x\\u{2069}"},
      {"esc\x1B[31m", "esc\\u{1b}[31m"},
      {"del\x7F", "del\\u{7f}"},
  };
  testing::MapBuilder builder;
  for (const Case& c : cases) builder.AddTag({"bitm", 1, 16, c.Name});
  std::string path = dir_.File("controls.map");
  testing::WriteMapFile(path, builder.Build());

  ProcessResult text = RunQuorvel({"tags", path});
  ProcessResult layout = RunQuorvel({"layout", path});
  ProcessResult json = RunQuorvel({"tags", path, "--format", "json"});
  ASSERT_EQ(text.ExitStatus, 0) << text.Err;
  ASSERT_EQ(json.ExitStatus, 0) << json.Err;
  rapidjson::Document parsed;
  parsed.Parse(json.Out.c_str());
  ASSERT_FALSE(parsed.HasParseError());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Shown);
    EXPECT_THAT(text.Out, HasSubstr(cases[i].Shown));
    EXPECT_THAT(layout.Out, HasSubstr(cases[i].Shown));
    EXPECT_THAT(text.Out, Not(HasSubstr(cases[i].Name)));
    EXPECT_THAT(layout.Out, Not(HasSubstr(cases[i].Name)));
    EXPECT_EQ(parsed["Objects"][static_cast<rapidjson::SizeType>(i)]["Name"].GetString(),
              cases[i].Name);
  }
  // A message quoting a path with controls: the same escapes on stderr. (A Windows program's
  // arguments pass through its code page, which holds no U+202E.)
  ProcessResult missing = RunQuorvel({"info", dir_.File("gone\x1B[2J\x7F.map")});
  EXPECT_EQ(missing.ExitStatus, 1);
  EXPECT_THAT(missing.Err, HasSubstr("gone\\u{1b}[2J\\u{7f}.map"));
}

}  // namespace
}  // namespace Quorvel
