/*
 * Builds the synthetic map in memory on every call, since the table's size is measured from it,
 * but writes the file only when the one on disk differs in size.
 */
#include "bench/bench_maps.hpp"

#include <filesystem>
#include <stdexcept>

#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace bench {

BenchMap BenchMapFile(std::size_t tags, std::int64_t trailingBytes) {
  constexpr std::int64_t kMetaBytes = 64ll << 20;
  std::string path =
      (std::filesystem::temp_directory_path() /
       ("quorvel-bench-" + std::to_string(tags) + "-" + std::to_string(trailingBytes) + ".map"))
          .string();
  testing::BuiltMap map = testing::SyntheticMap(tags, kMetaBytes).Build();
  std::int64_t tableBytes = static_cast<std::int64_t>(map.FileBytes.size()) - map.TagsOffset;
  auto wanted = static_cast<std::uintmax_t>(map.FileSize + trailingBytes);
  std::error_code error;
  // A missing file sets `error`, so it is written too; growing to `wanted` adds the trailing
  // bytes.
  if (std::filesystem::file_size(path, error) != wanted || error) {
    testing::WriteMapFile(path, map);
    std::filesystem::resize_file(path, wanted);
  }
  return {path, tags, tableBytes};
}

}  // namespace bench
}  // namespace Quorvel
