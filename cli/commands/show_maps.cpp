// `info`, `tags` and `dump`: each map's summary and tag table, in the maps' order.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/commands.hpp"
#include "cli/map_runner.hpp"
#include "cli/render/writer.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tags.hpp"
#include "quorvel/fields/field_values.hpp"
#include "quorvel/filter/tag_filter.hpp"
#include "quorvel/hash/tag_hash.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {
namespace cli {

namespace {

// The tags shown with --hash, and their digests: hashed before anything of the map is
// written, so that a map that fails to hash shows nothing.
struct Hashed {
  std::vector<std::size_t> Shown;
  std::vector<std::optional<Sha256Digest>> Digests;
};

}  // namespace

int ShowMaps(const Options& options, int descriptor) {
  // The jobs are shared between the maps read at once: one map alone hashes on all of them.
  std::size_t atOnce = std::max<std::size_t>(
      1, std::min(static_cast<std::size_t>(options.Jobs), options.Paths.size()));
  std::size_t hashThreads =
      std::max<std::size_t>(1, static_cast<std::size_t>(options.Jobs) / atOnce);
  MapReader read = [&options, hashThreads](const std::string& path) -> MapWriter {
    std::shared_ptr<const Map> map;
    std::shared_ptr<Hashed> hashed;
    if (options.Show.Hashes && options.Show.Shown.Tags) {
      auto file = std::make_shared<const MapFile>(path);
      map = std::shared_ptr<const Map>(file, &file->Contents());
      hashed = std::make_shared<Hashed>();
      hashed->Shown = SelectTags(*map, options.Filter);
      hashed->Digests = HashTags(*file, hashed->Shown, hashThreads);
    } else {
      map = std::make_shared<const Map>(path, FileMode::Open, FileAccess::Read);
    }
    return [&options, map, hashed](Output& out) {
      std::unique_ptr<Writer> writer =
          MakeWriter(out, options.OutputFormat, options.Show.Shown, hashed != nullptr);
      writer->BeginMap(*map);
      if (hashed) {
        for (std::size_t k = 0; k < hashed->Shown.size(); ++k) {
          writer->Tag(RowOf(*map, hashed->Shown[k]), hashed->Digests[k]);
        }
      } else if (options.Show.Shown.Tags) {
        const TagFilter& filter = options.Filter;
        if (filter.Classes.empty() && !filter.NameGlob && !filter.Identifier) {
          // Every tag: no list of a million numbers to make first.
          for (const Tag& tag : TagsOf(*map)) writer->Tag(tag, std::nullopt);
        } else {
          // The filter is validated once, not once a tag: a long wildcard would cost its
          // length for every tag.
          for (std::size_t i : SelectTags(*map, filter)) writer->Tag(RowOf(*map, i), std::nullopt);
        }
      }
      writer->EndMap();
      return std::string();
    };
  };
  return RunMaps(options.Paths, options.Jobs, descriptor, read,
                 FramingOf(options.OutputFormat, options.Show.Hashes && options.Show.Shown.Tags));
}

}  // namespace cli
}  // namespace Quorvel
