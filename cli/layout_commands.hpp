#ifndef QUORVEL_CLI_LAYOUT_COMMANDS_HPP_
#define QUORVEL_CLI_LAYOUT_COMMANDS_HPP_

#include <string>

#include "cli/command_line.hpp"
#include "cli/layout_analysis.hpp"
#include "cli/output.hpp"

namespace Quorvel {
namespace cli {

// `layout`: each map's regions, gaps and overlaps. Returns 0 when every map could be read,
// however inconsistent, 1 otherwise.
int ShowLayouts(const Options& options);

// `check`: each map's findings. Returns 0 when no map has an error (with options.Strict: no
// finding at all), 1 when one has or a map cannot be read.
int CheckMaps(const Options& options);

// The SVG picture of one map's layout (layout_svg.cpp).
void WriteLayoutSvg(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_LAYOUT_COMMANDS_HPP_
