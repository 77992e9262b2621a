#include "quorvel/check/map_check.hpp"

#include <algorithm>
#include <string_view>

#include "quorvel/map/format.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

using MapFormat::kFileCountOffset;

class Checker {
 public:
  Checker(const MapLayout& layout, const LayoutAnalysis& analysis)
      : layout_(layout), analysis_(analysis), map_(layout.Contents) {}

  std::vector<Finding> Run() {
    Sizes();
    Regions();
    Structure();
    Tags();
    Duplicates();
    Texts();
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.Offset < b.Offset; });
    return std::move(findings_);
  }

 private:
  void Add(const char* check, Severity level, std::int64_t offset, std::string message,
           std::vector<std::size_t> tags = {}) {
    findings_.push_back({check, level, offset, std::move(message), std::move(tags)});
  }

  static std::vector<std::size_t> TagsOf(const Region& region) {
    if (region.Kind != RegionKind::Tag) return {};
    return {region.Number};
  }

  std::string Tag(std::size_t i) const { return TagLabel(i, map_.Objects.Name[i]); }

  std::string Named(const Region& region) const {
    return region.Kind == RegionKind::Tag ? Tag(region.Number) + "'s data"
                                          : std::string("the ") + KindName(region.Kind);
  }

  void Sizes() {
    std::int64_t length = layout_.FileLength;
    std::int64_t fileSize = map_.Header.FileSize;
    if (length < fileSize) {
      Add("cut", Severity::Error, length,
          "the file is " + std::to_string(length) +
              " bytes, shorter than the header's FileSize of " + std::to_string(fileSize));
    } else if (length > fileSize) {
      Add("longer", Severity::Warning, fileSize,
          "the file is " + std::to_string(length) +
              " bytes, longer than the header's FileSize of " + std::to_string(fileSize));
    }
  }

  void Regions() {
    for (const Region& region : analysis_.Regions) {
      if (region.Length <= 0) continue;
      if (region.Start >= 0 && region.End() <= layout_.FileLength) continue;
      Add("past-end", Severity::Error, region.Start,
          Named(region) + " at " + HexText(region.Start) + ", " + std::to_string(region.Length) +
              " bytes, " +
              (region.Start < 0 ? "starts before the file" : "runs past the end of the file") +
              " (" + std::to_string(layout_.FileLength) + " bytes)",
          TagsOf(region));
    }
  }

  void Structure() {
    const Region& names = layout_.NamesRegion();
    std::int64_t tableEnd = std::int64_t{map_.Header.FileTableOffset} + map_.Header.FileTableSize;
    if (names.End() > tableEnd) {
      Add("names-past-table", Severity::Error, tableEnd,
          "the names end at " + HexText(names.End()) + ", past the end of the name table at " +
              HexText(tableEnd) + " (FileTableOffset + FileTableSize)");
    }
    if (map_.Header.FileCount != map_.Index.MetaCount) {
      Add("count-mismatch", Severity::Warning, kFileCountOffset,
          "FileCount is " + std::to_string(map_.Header.FileCount) + " but MetaCount is " +
              std::to_string(map_.Index.MetaCount) + ": the name table holds one name per tag");
    }
    for (const Overlap& overlap : analysis_.Overlaps) {
      bool tags = overlap.First.Kind == RegionKind::Tag;
      Add(tags ? "data-overlap" : "regions-overlap", tags ? Severity::Warning : Severity::Error,
          overlap.Start,
          Named(overlap.First) + " and " + Named(overlap.Second) + " share " +
              std::to_string(overlap.Length) + " bytes from " + HexText(overlap.Start),
          tags ? std::vector<std::size_t>{overlap.First.Number, overlap.Second.Number}
               : std::vector<std::size_t>{});
    }
  }

  void Tags() {
    const Region& meta = layout_.MetaRegion();
    for (std::size_t i = 0; i < map_.Objects.Size.size(); ++i) {
      if (map_.Objects.Size[i] < 0) {
        Add("negative-size", Severity::Error, layout_.EntryOffsets[i],
            Tag(i) + " has a negative size, " + std::to_string(map_.Objects.Size[i]), {i});
      }
    }
    for (const Region& tag : layout_.Tags) {
      if (tag.Start >= meta.Start && tag.End() <= meta.End()) continue;
      Add("outside-meta", Severity::Warning, tag.Start,
          Named(tag) + " at " + HexText(tag.Start) + ", " + std::to_string(tag.Length) +
              " bytes, lies outside the meta region [" + HexText(meta.Start) + ", " +
              HexText(meta.End()) + ")",
          {tag.Number});
    }
  }

  // Each tag whose key an earlier tag has, with that earlier tag: one pass through an
  // open-addressing table of tag numbers, with no allocation per tag.
  template <typename Hash, typename Equal, typename Found>
  static void ForEachRepeat(std::size_t count, Hash hash, Equal equal, Found found) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    std::vector<std::uint32_t> slots(size, 0);  // tag number + 1; 0 is empty
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t h = hash(i);
      if (h == kSkip) continue;
      for (std::size_t slot = h & (size - 1);; slot = (slot + 1) & (size - 1)) {
        if (slots[slot] == 0) {
          slots[slot] = static_cast<std::uint32_t>(i + 1);
          break;
        }
        if (equal(slots[slot] - 1, i)) {
          found(slots[slot] - 1, i);
          break;
        }
      }
    }
  }
  static constexpr std::size_t kSkip = ~std::size_t{0};

  void Duplicates() {
    const MapObjectInfo& o = map_.Objects;
    std::size_t count = o.Identifier.size();
    ForEachRepeat(
        count,
        [&](std::size_t i) {
          return (static_cast<std::size_t>(static_cast<std::uint32_t>(o.Identifier[i])) *
                  0x9E3779B97F4A7C15ull) >>
                     7 &
                 (kSkip >> 1);
        },
        [&](std::size_t a, std::size_t b) { return o.Identifier[a] == o.Identifier[b]; },
        [&](std::size_t first, std::size_t later) {
          Add("duplicate-id", Severity::Warning, layout_.EntryOffsets[later],
              Tag(later) + " has the identifier " +
                  HexText(static_cast<std::uint32_t>(o.Identifier[later])) + " of " + Tag(first),
              {first, later});
        });
    // Same class and same name; absent names are not compared.
    std::hash<std::string_view> text;
    ForEachRepeat(
        count,
        [&](std::size_t i) {
          if (o.Name[i].empty()) return kSkip;
          return (text(o.Name[i]) * 31 + text(o.Class[i])) & (kSkip >> 1);
        },
        [&](std::size_t a, std::size_t b) {
          return o.Name[a] == o.Name[b] && o.Class[a] == o.Class[b];
        },
        [&](std::size_t first, std::size_t later) {
          Add("duplicate-name", Severity::Warning, layout_.EntryOffsets[later],
              Tag(later) + " has the class " + VisibleText(o.Class[later]) + " and the name of " +
                  Tag(first),
              {first, later});
        });
  }

  void Texts() {
    for (const BadText& bad : layout_.BadTexts) {
      Add("bad-text", Severity::Warning, bad.Offset,
          Tag(bad.Number) + ": its " + (bad.InName ? "name" : "class code") + " holds " +
              (bad.IllFormed ? "bytes that are not well-formed UTF-8" : "a control character"),
          {bad.Number});
    }
  }

  const MapLayout& layout_;
  const LayoutAnalysis& analysis_;
  const Map& map_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis) {
  return Checker(layout, analysis).Run();
}

std::vector<Finding> CheckMap(const std::string& path) {
  MapLayout layout = ReadLayout(path);
  return CheckMap(layout, Analyse(layout));
}

std::vector<Finding> CheckMap(Stream& stream, const std::string& path) {
  MapLayout layout = ReadLayout(stream, path);
  return CheckMap(layout, Analyse(layout));
}

const char* SeverityName(Severity level) { return level == Severity::Error ? "error" : "warning"; }

}  // namespace Quorvel
