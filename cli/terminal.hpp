#ifndef QUORVEL_CLI_TERMINAL_HPP_
#define QUORVEL_CLI_TERMINAL_HPP_

namespace Quorvel {
namespace cli {

// Whether standard error is a terminal a person watches: progress lines are for it alone.
bool StandardErrorIsTerminal();

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_TERMINAL_HPP_
