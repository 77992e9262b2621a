#ifndef QUORVEL_CLI_COMMANDS_EACH_LAYOUT_HPP_
#define QUORVEL_CLI_COMMANDS_EACH_LAYOUT_HPP_

#include <string>

#include "cli/command_line.hpp"
#include "cli/render/output.hpp"
#include "cli/report.hpp"
#include "quorvel/error.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"

namespace Quorvel {
namespace cli {

// Reads each map of `options` with its layout, one after another, and hands it to
// `each(path, layout, analysis)`, which writes to `out` and returns false when the map fails
// the command. A map that cannot be read is reported and the rest are still read. Returns the
// exit status: 0, or 1 when a map failed or could not be read.
template <typename Each>
int ForEachLayout(const Options& options, Output& out, Each each) {
  bool failed = false;
  try {
    for (const std::string& path : options.Paths) {
      try {
        MapLayout layout = ReadLayout(path);
        LayoutAnalysis analysis = Analyse(layout);
        if (!each(path, layout, analysis)) failed = true;
        out.Flush();
      } catch (const Error& error) {
        ReportError(error.what());
        failed = true;
      }
    }
    out.Flush();
  } catch (const OutputClosed&) {
  } catch (const std::exception& error) {
    ReportError(error.what());
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_COMMANDS_EACH_LAYOUT_HPP_
