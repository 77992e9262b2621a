#ifndef QUORVEL_DATA_INTERNAL_MAP_FILE_ACCESS_HPP_
#define QUORVEL_DATA_INTERNAL_MAP_FILE_ACCESS_HPP_

#include <cstddef>
#include <cstdint>

#include "quorvel/data/map_file.hpp"

namespace Quorvel {
namespace internal {

// What the library's own readers need of a MapFile beyond its public face: a positioned read
// without the check for change, for a caller that made the check once before many reads (a
// tag's data a chunk at a time).
struct MapFileAccess {
  // As MapFile::ReadAt, less the check.
  static void ReadUnchecked(const MapFile& file, std::int64_t offset, std::uint8_t* destination,
                            std::size_t count);
};

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_DATA_INTERNAL_MAP_FILE_ACCESS_HPP_
