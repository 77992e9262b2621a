#include "tests/cli/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

extern char** environ;

namespace Quorvel {
namespace testing {

namespace {

ProcessResult Run(const std::vector<std::string>& argv) {
  TempDir dir;
  std::string outPath = dir.File("stdout");
  std::string errPath = dir.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  setenv("QUORVEL", QUORVEL_CLI_PATH, 1);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  Bytes out = ReadFile(outPath);
  Bytes err = ReadFile(errPath);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
          std::string(err.begin(), err.end())};
}

}  // namespace

ProcessResult RunQuorvel(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUORVEL_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

ProcessResult RunShell(const std::string& commandLine) {
  return Run({"/bin/bash", "-c", commandLine});
}

}  // namespace testing
}  // namespace Quorvel
