#ifndef QUORVEL_CLI_COMMAND_LINE_HPP_
#define QUORVEL_CLI_COMMAND_LINE_HPP_

#include <optional>
#include <string>
#include <vector>

#include "cli/render/writer.hpp"
#include "quorvel/check/map_check.hpp"
#include "quorvel/filter/tag_filter.hpp"

namespace Quorvel {
namespace cli {

enum class Action {
  Show,     // info, tags, dump
  Extract,  // extract
  Layout,   // layout
  Check,    // check
  Report,   // report
};

struct Options {
  Action Act = Action::Show;
  Sections Shown{true, true};
  Format OutputFormat = Format::Text;
  TagFilter Filter;
  std::vector<std::string> Paths;    // from the command line, then from --files-from
  int Jobs = 1;                      // maps read at once, at least 1
  std::string OutputFolder;          // extract: where to, or "-" for standard output
  std::string OutputFile;            // report: the page's file, or "-" for standard output
  bool Force = false;                // extract: replace existing files
  bool Strict = false;               // check: a warning fails the map too
  CheckOptions Checks{{}, {}, 100};  // check: which checks, how many findings listed
  bool Quiet = false;                // check: text shows only maps with findings
  bool Hashes = false;               // tags, dump: each tag's SHA-256 too
};

// Parses the command line into `options`. Returns the exit status when the tool is done
// already (help or version printed: 0; a usage error, reported on stderr: 2), and nothing when
// the maps are to be read.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_COMMAND_LINE_HPP_
