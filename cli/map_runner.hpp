#ifndef QUORVEL_CLI_MAP_RUNNER_HPP_
#define QUORVEL_CLI_MAP_RUNNER_HPP_

#include <functional>
#include <string>
#include <vector>

#include "cli/render/writer.hpp"
#include "quorvel/render/output.hpp"

namespace Quorvel {
namespace cli {

// How one map is shown. Read() reads it (on a worker thread) and throws Quorvel::Error when it
// cannot; the closure it returns writes what is shown of it to an Output and returns the
// message, if any, that goes to stderr after that output (a map shown and still failed).
using MapWriter = std::function<std::string(Output& out)>;
using MapReader = std::function<MapWriter(const std::string& path)>;

// Reads `paths` on `jobs` worker threads, each map formatted into blocks of its own, and writes
// them to `descriptor` in the order of `paths` from the calling thread: the output is the same
// whatever the number of jobs. Memory stays bounded: at most 2 x jobs maps are in hand, and a
// map waiting for its turn holds at most 4 MiB of output. A map that cannot be read is
// reported on stderr in its turn, and the rest are still read; a closed pipe stops every
// worker. `framing` stands around and between the maps shown; `end`, when given, writes the
// last lines. Returns 0 when every map was read and none failed, 1 otherwise.
int RunMaps(const std::vector<std::string>& paths, int jobs, int descriptor, const MapReader& read,
            Framing framing, const std::function<void(Output& out)>& end = {});

// For a command over two maps or more: each set of `sets` is read by one call of `read` (on a
// worker thread, as a map above) and shown as one, in the sets' order, with all else as
// RunMaps. A failure outside the library names every path of its set.
using MapSetReader = std::function<MapWriter(const std::vector<std::string>& paths)>;
int RunMapSets(const std::vector<std::vector<std::string>>& sets, int jobs, int descriptor,
               const MapSetReader& read, Framing framing,
               const std::function<void(Output& out)>& end = {});

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_MAP_RUNNER_HPP_
