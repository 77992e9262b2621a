// `info`, `tags` and `dump`: each map's summary and tag table, in the maps' order.
#include <memory>
#include <string>

#include "cli/commands/commands.hpp"
#include "cli/map_runner.hpp"
#include "cli/render/writer.hpp"
#include "quorvel/fields/field_values.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {
namespace cli {

int ShowMaps(const Options& options, int descriptor) {
  MapReader read = [&options](const std::string& path) -> MapWriter {
    auto map = std::make_shared<Map>(path, FileMode::Open, FileAccess::Read);
    return [&options, map](Output& out) {
      std::unique_ptr<Writer> writer = MakeWriter(out, options.OutputFormat, options.Shown);
      writer->BeginMap(*map);
      if (options.Shown.Tags) {
        for (std::size_t i = 0; i < map->Objects.Name.size(); ++i) {
          if (options.Filter.Matches(*map, i)) writer->Tag(RowOf(*map, i));
        }
      }
      writer->EndMap();
      return std::string();
    };
  };
  return RunMaps(options.Paths, options.Jobs, descriptor, read, FramingOf(options.OutputFormat));
}

}  // namespace cli
}  // namespace Quorvel
