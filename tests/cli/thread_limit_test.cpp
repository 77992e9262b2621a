// The tool under a limit on threads (a container's, say): whatever threads it cannot start, it
// does the work on those it has, down to the main thread alone, with the same output; nothing
// aborts. A limit of N processes leaves the tool N - 1 threads besides its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

#ifndef _WIN32
#include <unistd.h>

namespace Quorvel {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::RunShell;

// What runs a command under a limit of `processes`. The limit is not enforced on root, so a
// test run as root drops to nobody first. The leak checker of a sanitized build needs a thread
// of its own at exit, which the limit refuses: it is off there.
std::string Limited(int processes) {
  std::string limit = "prlimit --nproc=" + std::to_string(processes) + " ";
  std::string noLeakCheck = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
  return noLeakCheck +
         (::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " + limit : limit);
}

class ThreadLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessResult tools = RunShell(::geteuid() == 0 ? "command -v prlimit && command -v setpriv"
                                                    : "command -v prlimit");
    if (tools.ExitStatus != 0) GTEST_SKIP() << "no prlimit (util-linux) here";
    // Above the size from which the extraction paths are made on several threads.
    testing::WriteMapFile(dir_.File("big.map"), testing::SyntheticMap(60000, 0).Build());
    testing::WriteMapFile(dir_.File("small.map"), testing::SyntheticMap(300, 0).Build());
    // The tool may run as nobody: it reads the maps and writes below the folder.
    fs::permissions(dir_.Path(), fs::perms::all);
  }

  testing::TempDir dir_;
};

TEST_F(ThreadLimitTest, EveryCommandThatStartsThreadsGoesOnWithFewer) {
  const std::string big = "'" + dir_.File("big.map") + "'";
  const std::string small = "'" + dir_.File("small.map") + "'";
  struct Case {
    const char* What;
    std::string Arguments;  // OUT: a folder of the run's own
  };
  const Case cases[] = {
      {"extract", "extract " + big + " -o OUT --class scnr --format json --jobs 6"},
      {"report", "report " + big + " -o -"},
      {"several maps", "tags --jobs 4 " + small + " " + small + " " + small + " " + big},
      {"hashes", "tags --hash --format csv --jobs 6 " + big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string expected;
    for (int processes : {0, 1, 3, 6}) {
      SCOPED_TRACE("processes " + std::to_string(processes));
      std::string out = dir_.File("out-" + std::to_string(processes));
      std::string arguments = c.Arguments;
      if (std::size_t at = arguments.find("OUT"); at != std::string::npos) {
        arguments.replace(at, 3, "'" + out + "'");
      }
      // 0: no limit, the output to compare with.
      ProcessResult result =
          RunShell((processes == 0 ? std::string() : Limited(processes)) + "\"$QUORVEL\" " +
                   arguments + " | sed \"s|" + out + "|OUT|g\"; exit ${PIPESTATUS[0]}");
      EXPECT_EQ(result.ExitStatus, 0) << result.Err.substr(0, 2000);
      EXPECT_EQ(result.Err, "");
      if (processes == 0) {
        expected = result.Out;
        EXPECT_FALSE(expected.empty());
      } else {
        EXPECT_TRUE(result.Out == expected) << "the output differs from the run without a limit";
      }
      fs::remove_all(out);
    }
  }
}

}  // namespace
}  // namespace Quorvel
#endif  // _WIN32
