#ifndef QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_
#define QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_

#include <cstdint>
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
};

// By Start, then by kind (header, index-header, tag-table, names, meta, tag), then by number.
bool RegionOrder(const Region& a, const Region& b);

// "header", or "tag 12".
std::string RegionName(const Region& region);

// In time linear in the tags but for one sort: overlapping tags are found by a sweep, each
// tag that starts inside earlier data paired with the earlier tag that reaches furthest.
LayoutAnalysis Analyse(const MapLayout& layout);

}  // namespace Quorvel

#endif  // QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_
