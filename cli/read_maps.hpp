#ifndef QUORVEL_CLI_READ_MAPS_HPP_
#define QUORVEL_CLI_READ_MAPS_HPP_

#include "cli/command_line.hpp"

namespace Quorvel {
namespace cli {

// Reads each map of `options` (read-only, never creating a file), options.Jobs at a time, and
// writes what the command shows to `descriptor`, in the maps' order. A map that fails is
// reported on stderr, in the same order, and the rest are still read.
// Returns the exit status: 0 when every map was read, 1 otherwise.
int ReadMaps(const Options& options, int descriptor);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_READ_MAPS_HPP_
