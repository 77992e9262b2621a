#ifndef QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_
#define QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorvel/layout/map_layout.hpp"

namespace Quorvel {

struct Gap {
  std::int64_t Start;
  std::int64_t Length;
};

// Bytes two regions share: two of header, index-header, tag-table and names, or two tags'
// data (a tag's data inside the meta region is where it belongs).
struct Overlap {
  std::int64_t Start;
  std::int64_t Length;
  Region First;
  Region Second;
};

struct LayoutAnalysis {
  std::vector<Region> Regions;    // all of them, in order (see RegionOrder)
  std::vector<Gap> Gaps;          // bytes of the file no region covers
  std::vector<Overlap> Overlaps;  // in order of Start, then of First
  // Pairs of tags whose data share bytes beyond those listed in Overlaps (see Analyse).
  std::uint64_t OmittedTagOverlaps = 0;
};

// How many pairs of tags' data Analyse lists unless told otherwise, as check lists findings.
inline constexpr std::size_t kListedTagOverlaps = 100;
// Tells Analyse to leave the pairs of tags' data out (CheckMap finds them itself, under its
// own cap): no sweep, and OmittedTagOverlaps 0.
inline constexpr std::size_t kNoTagOverlaps = ~std::size_t{0};

// What ForEachTagPair found.
struct TagPairs {
  std::uint64_t Count = 0;        // every pair
  std::int64_t FirstOmitted = 0;  // the first shared byte of the first pair not handed on
};

// Every pair of tags among `regions` (in RegionOrder) whose data share bytes, in order of the
// later tag's start, which is their first shared byte: a sweep with the tags still open (their
// end past the current start) in a heap by end. The first `limit` pairs (0: all) are handed to
// `pair(earlier, later)`, the earlier by region order; the rest are only counted, so the time
// is n log n plus the pairs handed on, however many pairs there are.
TagPairs ForEachTagPair(const std::vector<Region>& regions, std::size_t limit,
                        const std::function<void(const Region&, const Region&)>& pair);

// By Start, then by kind (header, index-header, tag-table, names, meta, tag), then by number.
bool RegionOrder(const Region& a, const Region& b);

// "header", or "tag 12".
std::string RegionName(const Region& region);

// The regions in order, the gaps, and the overlaps: each pair of the header, index-header,
// tag-table and names that share bytes, and every pair of tags' data that do, the first
// `listedTagPairs` of them (0: all) listed and the rest counted.
LayoutAnalysis Analyse(const MapLayout& layout, std::size_t listedTagPairs = kListedTagOverlaps);

}  // namespace Quorvel

#endif  // QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_
