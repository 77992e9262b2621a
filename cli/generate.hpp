#ifndef QUORVEL_CLI_GENERATE_HPP_
#define QUORVEL_CLI_GENERATE_HPP_

#include <string>
#include <vector>

namespace Quorvel {
namespace cli {

// The man page (roff) and the bash completion script, made from the commands' and options'
// entries: `quorvel --generate man` and `--generate complete-bash` print them, and the build
// installs what they print.
// --generate's values: "man" for ManPage(), "complete-bash" for BashCompletion().
const std::vector<std::string>& GeneratedFiles();
std::string ManPage();
std::string BashCompletion();

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_GENERATE_HPP_
