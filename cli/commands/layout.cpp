// `layout`: each map's regions, gaps and overlaps, as text, JSON or SVG.
#include "cli/commands/commands.hpp"
#include "cli/commands/each_layout.hpp"
#include "cli/render/layout_writers.hpp"

namespace Quorvel {
namespace cli {

int ShowLayouts(const Options& options) {
  Output out(/*standard output=*/1);
  return ForEachLayout(
      options, out,
      [&](const std::string& path, const MapLayout& layout, const LayoutAnalysis& analysis) {
        switch (options.OutputFormat) {
          case Format::Json:
            WriteLayoutJson(out, path, layout, analysis);
            break;
          case Format::Svg:
            WriteLayoutSvg(out, layout, analysis);
            break;
          default:
            WriteLayoutText(out, path, layout, analysis);
        }
        return true;
      });
}

}  // namespace cli
}  // namespace Quorvel
