#ifndef QUORVEL_CLI_PARSE_STATE_HPP_
#define QUORVEL_CLI_PARSE_STATE_HPP_

#include <string>

#include "cli/command_line.hpp"

namespace Quorvel {
namespace cli {

// What the options' parsers leave for after the parse: values that are checked against each
// other, or read from a file, once every option is in.
struct ParseState {
  explicit ParseState(Options& into) : Into(into) {}
  Options& Into;
  std::string FilesFrom;
  bool ListGiven = false;
  bool NulSeparated = false;
  std::string Identifier;
  bool IdentifierGiven = false;
  std::string Generated;  // --generate's value
};

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_PARSE_STATE_HPP_
