// `check`: each map's findings, then its count of errors and warnings.
#include "cli/commands/commands.hpp"
#include "cli/commands/each_layout.hpp"
#include "cli/render/layout_writers.hpp"
#include "quorvel/check/map_check.hpp"

namespace Quorvel {
namespace cli {

int CheckMaps(const Options& options) {
  Output out(/*standard output=*/1);
  bool json = options.OutputFormat == Format::Json;
  return ForEachLayout(
      options, out,
      [&](const std::string& path, const MapLayout& layout, const LayoutAnalysis& analysis) {
        std::vector<Finding> findings = CheckMap(layout, analysis);
        std::int64_t errors = 0;
        for (const Finding& finding : findings) {
          if (finding.Level == Severity::Error) ++errors;
          WriteFinding(out, json, path, finding);
        }
        auto warnings = static_cast<std::int64_t>(findings.size()) - errors;
        WriteFindingCounts(out, json, path, errors, warnings);
        return options.Strict ? findings.empty() : errors == 0;
      });
}

}  // namespace cli
}  // namespace Quorvel
