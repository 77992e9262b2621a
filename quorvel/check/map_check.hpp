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
// A finding that stands for the findings of its check not listed (see CheckOptions) has
// Omitted > 0, the offset of the first of them and no tags.
struct Finding {
  const char* Check;
  Severity Level;
  std::int64_t Offset;
  std::string Message;
  std::vector<std::size_t> Tags;
  std::size_t Omitted = 0;
};

// The name of every check, in the order the documentation lists them. Errors mean the map
// cannot be right: past-end, cut, bad-file-size, names-past-table, regions-overlap,
// tag-over-structure, negative-size. Warnings mean it is likely wrong though a map could mean
// it: longer, count-mismatch, outside-meta, data-overlap, duplicate-id, duplicate-name,
// bad-text.
const std::vector<const char*>& CheckNames();

struct CheckOptions {
  // The checks to run: all of them when empty (names from CheckNames()).
  std::vector<std::string> Selected;
  std::vector<std::string> Ignored;
  // A map lists at most this many findings of one check, then one finding that stands for
  // the rest, with their exact count; 0 lists every one. Findings not listed are counted
  // without being made, so memory stays small however many there are (overlapping pairs
  // are counted by a sweep, not enumerated).
  std::size_t MaxPerCheck = 0;
};

// A map's findings by offset, and the count of every finding, listed or not.
struct CheckReport {
  std::vector<Finding> Findings;
  std::size_t Errors = 0;
  std::size_t Warnings = 0;
};

// The tags' regions are taken from `analysis`: a caller short of memory may clear
// layout.Tags once it is analysed. Pairs of tags' data are found here, under the cap, so
// `analysis` need not hold them (Analyse(layout, kNoTagOverlaps)).
CheckReport CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis,
                     const CheckOptions& options);
// Every finding, none omitted.
std::vector<Finding> CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis);
// The same for the map at `path`, read read-only, or through a stream the caller opened (a
// MemoryStream over bytes in memory, say; `path` is only named in messages). Throws
// Quorvel::Error when the map cannot be read at all.
std::vector<Finding> CheckMap(const std::string& path);
std::vector<Finding> CheckMap(Stream& stream, const std::string& path);

}  // namespace Quorvel

#endif  // QUORVEL_CHECK_MAP_CHECK_HPP_
