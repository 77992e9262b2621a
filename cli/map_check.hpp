#ifndef QUORVEL_CLI_MAP_CHECK_HPP_
#define QUORVEL_CLI_MAP_CHECK_HPP_

#include <cstdint>
#include <string>
#include <vector>

#include "cli/layout_analysis.hpp"
#include "cli/map_layout.hpp"

namespace Quorvel {
namespace cli {

enum class Severity { Error, Warning };

// One thing wrong with a map: a stable check name, the offset it concerns, and a line in
// plain words (names in it with their control characters escaped).
struct Finding {
  const char* Check;
  Severity Level;
  std::int64_t Offset;
  std::string Message;
};

// Every finding of a map that could be read, by offset. Errors mean the map cannot be right:
// past-end, cut, names-past-table, regions-overlap, negative-size. Warnings mean it is likely
// wrong though a map could mean it: longer, count-mismatch, outside-meta, data-overlap,
// duplicate-id, duplicate-name, bad-text.
std::vector<Finding> CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_MAP_CHECK_HPP_
