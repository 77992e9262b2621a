// `layout`: each map's regions, gaps and overlaps, as text, JSON or SVG.
#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/map_runner.hpp"
#include "cli/render/layout_writers.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/render/layout_svg.hpp"

namespace Quorvel {
namespace cli {

namespace {

// The layout refers to its MapFile's table: the two are kept together.
struct ReadMap {
  explicit ReadMap(const std::string& path) : File(path), Layout(ReadLayout(File)) {}
  MapFile File;
  MapLayout Layout;
};

}  // namespace

int ShowLayouts(const Options& options) {
  MapReader read = [&options](const std::string& path) -> MapWriter {
    auto held = std::make_shared<const ReadMap>(path);
    return [&options, path, held](Output& out) {
      const MapLayout& layout = held->Layout;
      LayoutAnalysis analysis = Analyse(layout);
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
      return std::string();
    };
  };
  return RunMaps(options.Paths, options.Jobs, /*standard output=*/1, read, {"", ""});
}

}  // namespace cli
}  // namespace Quorvel
