/*
 * Works out how a file's bytes are used: which regions occupy it, which stretches none of them
 * covers, and where regions overlap. Analyse() gathers the structure regions and the tags that
 * have bytes into one list and sorts it by RegionOrder(). One sweep over that list finds the gaps,
 * and ForEachTagPair() makes another to find the tags that overlap, handing pairs to AddOverlap().
 * Both sweeps depend on the regions being sorted by start.
 */
#include "quorvel/layout/layout_analysis.hpp"

#include <algorithm>
#include <tuple>

#include "quorvel/internal/interruption_countdown.hpp"
#include "quorvel/map/format.hpp"

namespace Quorvel {

namespace {

// Ends are exclusive, so regions that only touch add nothing. Bytes 0 to 10 and 6 to 20 give an
// overlap at 6 of length 4. The region that sorts first becomes First, whichever way round the
// arguments came.
void AddOverlap(std::vector<Overlap>& overlaps, const Region& a, const Region& b) {
  std::int64_t start = std::max(a.Start, b.Start);
  std::int64_t end = std::min(a.End(), b.End());
  if (a.Length > 0 && b.Length > 0 && end > start) {
    bool aFirst = RegionOrder(a, b);
    overlaps.push_back({start, end - start, aFirst ? a : b, aFirst ? b : a});
  }
}

}  // namespace

bool RegionOrder(const Region& a, const Region& b) {
  return std::make_tuple(a.Start, static_cast<int>(a.Kind), a.Number) <
         std::make_tuple(b.Start, static_cast<int>(b.Kind), b.Number);
}

std::string RegionName(const Region& region) {
  if (region.Kind == RegionKind::Tag) return "tag " + std::to_string(region.Number);
  return KindName(region.Kind);
}

// `regions` must be sorted by start. `limit` caps the pairs handed to `pair`, with 0 for no cap,
// but Count includes those held back as well.
TagPairs ForEachTagPair(const std::vector<Region>& regions, std::size_t limit,
                        const std::function<void(const Region&, const Region&)>& pair) {
  TagPairs found;
  auto laterEnd = [](const Region* a, const Region* b) { return a->End() > b->End(); };
  std::vector<const Region*> open;  // a min-heap by end
  std::vector<const Region*> shown;
  bool omitted = false;
  internal::InterruptionCountdown poll;
  for (const Region& tag : regions) {
    poll.Step();
    if (tag.Kind != RegionKind::Tag) continue;
    // Starts only grow, so a tag that ends by this start cannot meet a later one either. The front
    // has the smallest end, so the loop can stop at the first tag still open; all that remain
    // overlap this one, which is why their number can be added to Count.
    while (!open.empty() && open.front()->End() <= tag.Start) {
      std::pop_heap(open.begin(), open.end(), laterEnd);
      open.pop_back();
    }
    if (!open.empty()) {
      std::uint64_t before = found.Count;  // pairs handed on or counted before this tag
      // With limit 5, 3 pairs before and 4 tags open, 2 are left: two pairs are handed on, two are
      // held back, and Count becomes 7. The comparison keeps the unsigned subtraction from
      // wrapping once Count has passed the limit.
      std::uint64_t left = limit == 0 ? open.size() : (before < limit ? limit - before : 0);
      auto room = static_cast<std::size_t>(std::min<std::uint64_t>(open.size(), left));
      if (room > 0) {
        shown.resize(room);
        // The heap is ordered by end only. This copies out the first `room` tags in region order
        // and leaves the heap intact for the next tag.
        std::partial_sort_copy(
            open.begin(), open.end(), shown.begin(), shown.end(),
            [](const Region* a, const Region* b) { return RegionOrder(*a, *b); });
        for (const Region* earlier : shown) pair(*earlier, tag);
      }
      if (room < open.size() && !omitted) {
        found.FirstOmitted = tag.Start;
        omitted = true;
      }
      found.Count += open.size();
    }
    open.push_back(&tag);
    std::push_heap(open.begin(), open.end(), laterEnd);
  }
  return found;
}

LayoutAnalysis Analyse(const MapLayout& layout, std::size_t listedTagPairs) {
  LayoutAnalysis analysis;
  analysis.LayoutIdentity = layout.Identity();
  analysis.TagCount = layout.TagCount();
  const Map& map = layout.Contents;
  std::size_t count = layout.TagCount();
  analysis.Regions.reserve(layout.Structure.size() + count);
  analysis.Regions.assign(layout.Structure.begin(), layout.Structure.end());
  internal::InterruptionCountdown poll;
  for (std::size_t i = 0; i < count; ++i) {
    poll.Step();
    std::int32_t size = map.Objects.Size[i];
    // A tag without bytes occupies nothing, and the pair sweep would count an empty one as
    // overlapping the tags around it.
    if (size <= 0) continue;
    analysis.Regions.push_back({RegionKind::Tag, static_cast<std::uint32_t>(i),
                                MapFormat::FileOffsetOf(map.Objects.Offset[i], map.SecondaryMagic),
                                size});
  }
  std::sort(analysis.Regions.begin(), analysis.Regions.end(), RegionOrder);

  // Everything before `covered` is already in a region or listed as a gap. In a file of 100 bytes
  // with regions 0 to 40, 30 to 50 and 70 to 90, the gaps are 20 bytes at 50 and 10 at 90.
  std::int64_t covered = 0;
  for (const Region& region : analysis.Regions) {
    poll.Step();
    std::int64_t start = std::max<std::int64_t>(region.Start, 0);
    std::int64_t end = std::min(region.End(), layout.FileLength);
    if (end <= start) continue;
    if (start > covered) analysis.Gaps.push_back({covered, start - covered});
    // A region may lie wholly inside an earlier one, so its end must not pull `covered` back.
    covered = std::max(covered, end);
  }
  if (covered < layout.FileLength) analysis.Gaps.push_back({covered, layout.FileLength - covered});

  // Header, index-header, tag-table and names, each pair.
  for (std::size_t i = 0; i < MapLayout::kReadRegions; ++i) {
    for (std::size_t j = i + 1; j < MapLayout::kReadRegions; ++j) {
      AddOverlap(analysis.Overlaps, layout.Structure[i], layout.Structure[j]);
    }
  }
  if (listedTagPairs != kNoTagOverlaps) {
    TagPairs pairs = ForEachTagPair(analysis.Regions, listedTagPairs,
                                    [&](const Region& earlier, const Region& later) {
                                      AddOverlap(analysis.Overlaps, earlier, later);
                                    });
    if (listedTagPairs > 0 && pairs.Count > listedTagPairs) {
      analysis.OmittedTagOverlaps = pairs.Count - listedTagPairs;
    }
  }
  // Structure pairs were added before tag pairs; sorting puts them in one sequence by start, with
  // ties settled by the two regions' kinds and numbers.
  std::sort(analysis.Overlaps.begin(), analysis.Overlaps.end(),
            [](const Overlap& a, const Overlap& b) {
              auto key = [](const Overlap& o) {
                return std::make_tuple(o.Start, static_cast<int>(o.First.Kind), o.First.Number,
                                       static_cast<int>(o.Second.Kind), o.Second.Number);
              };
              return key(a) < key(b);
            });
  return analysis;
}

}  // namespace Quorvel
