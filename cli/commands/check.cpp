// `check`: each map's findings, then its count of errors and warnings, and with more than one
// map a line of totals.
#include <atomic>
#include <memory>
#include <optional>

#include "cli/commands/commands.hpp"
#include "cli/map_runner.hpp"
#include "cli/render/layout_writers.hpp"
#include "quorvel/check/map_check.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/error.hpp"

namespace Quorvel {
namespace cli {

int CheckMaps(const Options& options) {
  bool json = options.OutputFormat == Format::Json;
  MapTotals totals;
  std::atomic<bool> failed{false};
  MapReader read = [&](const std::string& path) -> MapWriter {
    std::shared_ptr<CheckReport> report;
    std::string error;
    std::optional<std::int64_t> offset;
    try {
      report = std::make_shared<CheckReport>(CheckMap(MapFile(path), options.Check.Checks));
    } catch (const Error& e) {
      // An unreadable map is a finding too, so that a run over many maps accounts for each.
      error = e.what();
      offset = e.Offset();
    }
    return [&, path, report, error, offset](Output& out) -> std::string {
      ++totals.Maps;
      if (!report) {
        ++totals.WithErrors;
        ++totals.Unreadable;
        failed = true;
        WriteUnreadableFinding(out, json, path, offset, error);
        return error;
      }
      if (report->Errors > 0) {
        ++totals.WithErrors;
      } else if (report->Warnings > 0) {
        ++totals.WithWarningsOnly;
      }
      if (options.Check.Strict ? report->Errors + report->Warnings > 0 : report->Errors > 0) {
        failed = true;
      }
      if (options.Check.Quiet && !json && report->Findings.empty()) return {};
      for (const Finding& finding : report->Findings) WriteFinding(out, json, path, finding);
      WriteFindingCounts(out, json, path, static_cast<std::int64_t>(report->Errors),
                         static_cast<std::int64_t>(report->Warnings));
      return {};
    };
  };
  auto end = [&](Output& out) {
    if (options.Paths.size() > 1) WriteMapTotals(out, json, totals);
  };
  int status = RunMaps(options.Paths, options.Jobs, /*standard output=*/1, read, {"", ""}, end);
  return status != 0 || failed ? 1 : 0;
}

}  // namespace cli
}  // namespace Quorvel
