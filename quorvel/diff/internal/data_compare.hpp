#ifndef QUORVEL_DIFF_INTERNAL_DATA_COMPARE_HPP_
#define QUORVEL_DIFF_INTERNAL_DATA_COMPARE_HPP_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quorvel/data/map_file.hpp"

namespace Quorvel {
namespace internal {

// Two tags of the same size, one in each map, both within their files.
struct DataPair {
  std::size_t NumberA;
  std::size_t NumberB;
};

// Where two tags' data first differs, and in how many bytes.
struct DataDifference {
  std::int64_t First = 0;
  std::int64_t Count = 0;
};

// Each pair's difference, nothing for data that is the same, in the order of `pairs`. Both
// files are read a chunk at a time on up to `threads` threads: memory stays a few chunks a
// thread whatever the sizes. The files are checked for change before and after. Throws what
// reading data throws, for the first pair in `pairs` that fails.
std::vector<std::optional<DataDifference>> CompareData(const MapFile& a, const MapFile& b,
                                                       const std::vector<DataPair>& pairs,
                                                       std::size_t threads);

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_DIFF_INTERNAL_DATA_COMPARE_HPP_
