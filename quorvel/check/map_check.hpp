#ifndef QUORVEL_CHECK_MAP_CHECK_HPP_
#define QUORVEL_CHECK_MAP_CHECK_HPP_

#include <cstdint>
#include <string>
#include <vector>

#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"

namespace Quorvel {

enum class Severity { Error, Warning };

// "error" or "warning".
const char* SeverityName(Severity level);

// One thing wrong with a map: a stable check name, the offset it concerns, a line in plain
// words (names in it with their control characters escaped), and the numbers of the tags it
// concerns, in the order the message names them (none for the structure's own findings).
struct Finding {
  const char* Check;
  Severity Level;
  std::int64_t Offset;
  std::string Message;
  std::vector<std::size_t> Tags;
};

// Every finding of a map that could be read, by offset. Errors mean the map cannot be right:
// past-end, cut, names-past-table, regions-overlap, negative-size. Warnings mean it is likely
// wrong though a map could mean it: longer, count-mismatch, outside-meta, data-overlap,
// duplicate-id, duplicate-name, bad-text.
std::vector<Finding> CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis);
// The same for the map at `path`, read read-only, or through a stream the caller opened (a
// MemoryStream over bytes in memory, say; `path` is only named in messages). Throws
// Quorvel::Error when the map cannot be read at all.
std::vector<Finding> CheckMap(const std::string& path);
std::vector<Finding> CheckMap(Stream& stream, const std::string& path);

}  // namespace Quorvel

#endif  // QUORVEL_CHECK_MAP_CHECK_HPP_
