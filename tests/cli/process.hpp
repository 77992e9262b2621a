#ifndef QUORVEL_TESTS_CLI_PROCESS_HPP_
#define QUORVEL_TESTS_CLI_PROCESS_HPP_

#include <string>
#include <vector>

namespace Quorvel {
namespace testing {

struct ProcessResult {
  int ExitStatus;  // -1 when killed by a signal
  std::string Out;
  std::string Err;
};

// Runs the quorvel tool with `args` and waits for it, capturing both outputs.
ProcessResult RunQuorvel(const std::vector<std::string>& args);
#ifndef _WIN32
// Runs a shell command line with bash; QUORVEL in its environment is the tool's path.
ProcessResult RunShell(const std::string& commandLine);
#endif

}  // namespace testing
}  // namespace Quorvel

#endif  // QUORVEL_TESTS_CLI_PROCESS_HPP_
