#ifndef QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_
#define QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_

/// \file
/// \brief Analyse(): a layout's regions in order, its gaps and its overlaps.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/layout/map_layout.hpp"

namespace Quorvel {

/// Bytes of the file no region covers. Plain data, shared freely between threads.
struct Gap {
  /// The first byte.
  std::int64_t Start;
  /// How many bytes.
  std::int64_t Length;
};

/// Bytes two regions share: two of header, index-header, tag-table and names, or two tags'
/// data (a tag's data inside the meta region is where it belongs). Plain data, shared freely
/// between threads.
struct Overlap {
  /// The first shared byte.
  std::int64_t Start;
  /// How many bytes they share.
  std::int64_t Length;
  /// The earlier of the two by RegionOrder().
  Region First;
  /// The later of the two.
  Region Second;
};

/// What Analyse() found in one layout. Plain data: any number of threads may read one at
/// once while none changes it.
struct LayoutAnalysis {
  /// All the regions, structure and tags' data, in RegionOrder().
  std::vector<Region> Regions;
  /// The bytes of the file no region covers, in order.
  std::vector<Gap> Gaps;
  /// In order of Start, then of First.
  std::vector<Overlap> Overlaps;
  /// Pairs of tags whose data share bytes beyond those listed in Overlaps (see Analyse).
  std::uint64_t OmittedTagOverlaps = 0;
  /// The Identity() of the layout analysed: CheckMap() refuses an analysis of another layout.
  std::uint64_t LayoutIdentity = 0;
  /// The tag count of the layout analysed.
  std::size_t TagCount = 0;
};

/// How many pairs of tags' data Analyse lists unless told otherwise, as check lists findings.
inline constexpr std::size_t kListedTagOverlaps = 100;
/// Tells Analyse to leave the pairs of tags' data out (CheckMap finds them itself, under its
/// own cap): no sweep, and OmittedTagOverlaps 0.
inline constexpr std::size_t kNoTagOverlaps = ~std::size_t{0};

/// What ForEachTagPair found. Plain data, shared freely between threads.
struct TagPairs {
  /// Every pair.
  std::uint64_t Count = 0;
  /// The first shared byte of the first pair not handed on.
  std::int64_t FirstOmitted = 0;
};

/// Every pair of tags among `regions` (in RegionOrder) whose data share bytes, in order of the
/// later tag's start, which is their first shared byte: a sweep with the tags still open (their
/// end past the current start) in a heap by end. The first `limit` pairs (0: all) are handed to
/// `pair(earlier, later)`, the earlier by region order; the rest are only counted, so the time
/// is n log n plus the pairs handed on, however many pairs there are. Throws what `pair` throws.
QUORVEL_API TagPairs ForEachTagPair(const std::vector<Region>& regions, std::size_t limit,
                                    const std::function<void(const Region&, const Region&)>& pair);

/// By Start, then by kind (header, index-header, tag-table, names, meta, tag), then by number.
QUORVEL_API bool RegionOrder(const Region& a, const Region& b);

/// "header", or "tag 12".
QUORVEL_API std::string RegionName(const Region& region);

/// The regions in order, the gaps, and the overlaps: each pair of the header, index-header,
/// tag-table and names that share bytes, and every pair of tags' data that do, the first
/// `listedTagPairs` of them (0: all) listed and the rest counted. The tags' regions are worked
/// out from the layout's table. Safe to call from many threads at once on one layout.
/// Throws std::bad_alloc when memory runs out.
QUORVEL_API LayoutAnalysis Analyse(const MapLayout& layout,
                                   std::size_t listedTagPairs = kListedTagOverlaps);

}  // namespace Quorvel

#endif  // QUORVEL_LAYOUT_LAYOUT_ANALYSIS_HPP_
