#ifndef QUORVEL_CLI_COMMANDS_COMMANDS_HPP_
#define QUORVEL_CLI_COMMANDS_COMMANDS_HPP_

#include <string>

#include "cli/command_line.hpp"

namespace Quorvel {
namespace cli {

// `info`, `tags`, `dump` (show_maps.cpp): reads each map of `options` (read-only, never
// creating a file), options.Jobs at a time, and writes what the command shows to
// `descriptor`, in the maps' order. A map that fails is reported on stderr, in the same order,
// and the rest are still read. Returns 0 when every map was read, 1 otherwise.
int ShowMaps(const Options& options, int descriptor);

// `extract` (extract.cpp): writes the data of the selected tags of the one map of `options` as
// files under options.Extract.Folder, or with "-" the one selected tag's bytes to standard
// output. A tag whose data is not within the file, or whose file cannot be placed, is reported
// on stderr and the others are still written. Returns 0, 1 when any tag was not written, 2 for
// "-" with other than one tag selected, 128 + the signal's number when interrupted.
int Extract(const Options& options);

// `layout` (layout.cpp): each map's regions, gaps and overlaps. Returns 0 when every map could
// be read, however inconsistent, 1 otherwise.
int ShowLayouts(const Options& options);

// `check` (check.cpp): each map's findings. Returns 0 when no map has an error (with
// options.Check.Strict: no finding), 1 when one has or a map cannot be read.
int CheckMaps(const Options& options);

// `report` (report_page.cpp): the one map of `options` as an HTML page, written to
// options.Report.File (replaced only once the page is whole) or with "-" to standard output.
// Returns 0, or 1 when the map cannot be read or the page cannot be written.
int WriteReport(const Options& options);

// `diff` (diff.cpp): what changed between the pairs of maps of `options` (A B, --chain, or
// --against), the pairs compared options.Jobs at a time and shown in order. Returns 0 when no
// pair differs (in the letters of --fail-on), 1 when one does, 2 when a map cannot be read.
int DiffCommand(const Options& options);
// The usage error in `diff`'s options, or empty.
std::string ValidateDiff(const Options& options);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_COMMANDS_COMMANDS_HPP_
