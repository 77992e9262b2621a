#ifndef QUORVEL_CLI_EXTRACT_HPP_
#define QUORVEL_CLI_EXTRACT_HPP_

#include "cli/command_line.hpp"

namespace Quorvel {
namespace cli {

// Writes the data of the selected tags of the one map of `options` as files under
// options.OutputFolder (see extract_paths.hpp for where each goes), or with "-" the one
// selected tag's bytes to standard output. A tag whose data is not within the file, or whose
// file cannot be placed, is reported on stderr and the others are still written. Returns the
// exit status: 0, 1 when any tag was not written, 2 for "-" with other than one tag selected,
// 130 when interrupted.
int Extract(const Options& options);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_EXTRACT_HPP_
