#include "quorvel/layout/layout_analysis.hpp"

#include <algorithm>
#include <tuple>

namespace Quorvel {

namespace {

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

LayoutAnalysis Analyse(const MapLayout& layout) {
  LayoutAnalysis analysis;
  analysis.Regions = layout.Structure;
  analysis.Regions.insert(analysis.Regions.end(), layout.Tags.begin(), layout.Tags.end());
  std::sort(analysis.Regions.begin(), analysis.Regions.end(), RegionOrder);

  std::int64_t covered = 0;
  for (const Region& region : analysis.Regions) {
    std::int64_t start = std::max<std::int64_t>(region.Start, 0);
    std::int64_t end = std::min(region.End(), layout.FileLength);
    if (end <= start) continue;
    if (start > covered) analysis.Gaps.push_back({covered, start - covered});
    covered = std::max(covered, end);
  }
  if (covered < layout.FileLength) analysis.Gaps.push_back({covered, layout.FileLength - covered});

  // Header, index-header, tag-table and names, each pair.
  for (std::size_t i = 0; i < MapLayout::kReadRegions; ++i) {
    for (std::size_t j = i + 1; j < MapLayout::kReadRegions; ++j) {
      AddOverlap(analysis.Overlaps, layout.Structure[i], layout.Structure[j]);
    }
  }
  const Region* reach = nullptr;
  for (const Region& region : analysis.Regions) {
    if (region.Kind != RegionKind::Tag) continue;
    if (reach != nullptr && region.Start < reach->End())
      AddOverlap(analysis.Overlaps, *reach, region);
    if (reach == nullptr || region.End() > reach->End()) reach = &region;
  }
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
