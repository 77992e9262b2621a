#include "quorvel/check/map_check.hpp"

#include <algorithm>
#include <string_view>

#include "quorvel/map/format.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

using MapFormat::kFileCountOffset;

const std::vector<const char*> kCheckNames = {
    "past-end",           "cut",           "bad-file-size",  "names-past-table", "regions-overlap",
    "tag-over-structure", "negative-size", "longer",         "count-mismatch",   "outside-meta",
    "data-overlap",       "duplicate-id",  "duplicate-name", "bad-text",
};

class Checker {
 public:
  Checker(const MapLayout& layout, const LayoutAnalysis& analysis, const CheckOptions& options)
      : layout_(layout), analysis_(analysis), map_(layout.Contents), options_(options) {
    for (const char* name : kCheckNames) {
      bool selected = options.Selected.empty() ||
                      std::find(options.Selected.begin(), options.Selected.end(), name) !=
                          options.Selected.end();
      bool ignored =
          std::find(options.Ignored.begin(), options.Ignored.end(), name) != options.Ignored.end();
      counts_.push_back({name, selected && !ignored, 0, 0, 0, Severity::Error});
    }
  }

  CheckReport Run() {
    Sizes();
    Regions();
    Structure();
    Tags();
    if (Enabled("data-overlap")) DataOverlaps();
    Duplicates();
    Texts();
    CheckReport report;
    for (const Count& count : counts_) {
      if (count.Omitted == 0) continue;
      findings_.push_back(
          {count.Name,
           count.Level,
           count.FirstOmitted,
           std::to_string(count.Omitted) + " more " + count.Name + " findings are not listed",
           {},
           count.Omitted});
    }
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.Offset < b.Offset; });
    for (const Count& count : counts_) {
      (count.Level == Severity::Error ? report.Errors : report.Warnings) += count.All;
    }
    report.Findings = std::move(findings_);
    return report;
  }

 private:
  struct Count {
    const char* Name;
    bool Enabled;
    std::size_t All;      // every finding of the check
    std::size_t Omitted;  // those not listed
    std::int64_t FirstOmitted;
    Severity Level;
  };

  Count& CountOf(const char* check) {
    for (Count& count : counts_) {
      if (std::string_view(count.Name) == check) return count;
    }
    return counts_.front();  // every check is in kCheckNames
  }

  bool Enabled(const char* check) { return CountOf(check).Enabled; }

  // Whether a further finding of `check` is listed; one that is not is counted, at `offset`.
  bool Listed(const char* check, Severity level, std::int64_t offset, std::size_t many = 1) {
    Count& count = CountOf(check);
    if (!count.Enabled) return false;
    count.Level = level;
    std::size_t listed = count.All - count.Omitted;
    count.All += many;
    if (options_.MaxPerCheck == 0 || listed < options_.MaxPerCheck) return true;
    if (count.Omitted == 0) count.FirstOmitted = offset;
    count.Omitted += many;
    return false;
  }

  template <typename Message>
  void Add(const char* check, Severity level, std::int64_t offset, Message message,
           std::vector<std::size_t> tags = {}) {
    if (!Listed(check, level, offset)) return;
    findings_.push_back({check, level, offset, message(), std::move(tags)});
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
      Add("cut", Severity::Error, length, [&] {
        return "the file is " + std::to_string(length) +
               " bytes, shorter than the header's FileSize of " + std::to_string(fileSize);
      });
    } else if (fileSize < MapFormat::kHeaderBytes) {
      // The file holds a header of its own length at least: FileSize cannot be right.
      Add("bad-file-size", Severity::Error, MapFormat::kFileSizeOffset, [&] {
        return "FileSize is " + std::to_string(fileSize) + ", less than the header's own " +
               std::to_string(MapFormat::kHeaderBytes) + " bytes";
      });
    } else if (length > fileSize) {
      Add("longer", Severity::Warning, fileSize, [&] {
        return "the file is " + std::to_string(length) +
               " bytes, longer than the header's FileSize of " + std::to_string(fileSize);
      });
    }
  }

  void Regions() {
    for (const Region& region : analysis_.Regions) {
      if (region.Length <= 0) continue;
      if (region.Start >= 0 && region.End() <= layout_.FileLength) continue;
      Add(
          "past-end", Severity::Error, region.Start,
          [&] {
            return Named(region) + " at " + HexText(region.Start) + ", " +
                   std::to_string(region.Length) + " bytes, " +
                   (region.Start < 0 ? "starts before the file" : "runs past the end of the file") +
                   " (" + std::to_string(layout_.FileLength) + " bytes)";
          },
          TagsOf(region));
    }
  }

  void Structure() {
    const Region& names = layout_.NamesRegion();
    std::int64_t tableEnd = std::int64_t{map_.Header.FileTableOffset} + map_.Header.FileTableSize;
    if (names.End() > tableEnd) {
      Add("names-past-table", Severity::Error, tableEnd, [&] {
        return "the names end at " + HexText(names.End()) + ", past the end of the name table at " +
               HexText(tableEnd) + " (FileTableOffset + FileTableSize)";
      });
    }
    if (map_.Header.FileCount != map_.Index.MetaCount) {
      Add("count-mismatch", Severity::Warning, kFileCountOffset, [&] {
        return "FileCount is " + std::to_string(map_.Header.FileCount) + " but MetaCount is " +
               std::to_string(map_.Index.MetaCount) + ": the name table holds one name per tag";
      });
    }
    for (const Overlap& overlap : analysis_.Overlaps) {
      if (overlap.First.Kind == RegionKind::Tag) continue;  // every pair: DataOverlaps()
      Add("regions-overlap", Severity::Error, overlap.Start,
          [&] { return SharedText(overlap.First, overlap.Second, overlap.Start, overlap.Length); });
    }
    // A tag's data over the bytes the reader itself consumes: what extract writes as that
    // tag's data is part of the table of contents.
    if (!Enabled("tag-over-structure")) return;
    for (const Region& tag : analysis_.Regions) {
      if (tag.Kind != RegionKind::Tag) continue;
      for (std::size_t k = 0; k < MapLayout::kReadRegions; ++k) {
        const Region& structure = layout_.Structure[k];
        std::int64_t start = std::max(tag.Start, structure.Start);
        std::int64_t end = std::min(tag.End(), structure.End());
        if (structure.Length <= 0 || end <= start) continue;
        Add("tag-over-structure", Severity::Error, start,
            [&] { return SharedText(tag, structure, start, end - start); }, {tag.Number});
      }
    }
  }

  std::string SharedText(const Region& first, const Region& second, std::int64_t start,
                         std::int64_t length) const {
    return Named(first) + " and " + Named(second) + " share " + std::to_string(length) +
           " bytes from " + HexText(start);
  }

  // Every pair of tags whose data share bytes, at the first shared byte; the pairs past the
  // cap are only counted.
  void DataOverlaps() {
    TagPairs pairs = ForEachTagPair(
        analysis_.Regions, options_.MaxPerCheck, [&](const Region& earlier, const Region& later) {
          std::int64_t length = std::min(earlier.End(), later.End()) - later.Start;
          Add("data-overlap", Severity::Warning, later.Start,
              [&] { return SharedText(earlier, later, later.Start, length); },
              {earlier.Number, later.Number});
        });
    Count& count = CountOf("data-overlap");
    std::uint64_t listed = count.All;
    if (pairs.Count > listed) {
      Listed("data-overlap", Severity::Warning, pairs.FirstOmitted,
             static_cast<std::size_t>(pairs.Count - listed));
    }
  }

  void Tags() {
    const Region& meta = layout_.MetaRegion();
    if (map_.Header.MetaSize < 0) {
      Add("negative-size", Severity::Error, MapFormat::kMetaSizeOffset, [&] {
        return "MetaSize is negative, " + std::to_string(map_.Header.MetaSize) +
               ": the meta region is taken as empty";
      });
    }
    for (std::size_t i = 0; i < map_.Objects.Size.size(); ++i) {
      if (map_.Objects.Size[i] < 0) {
        Add("negative-size", Severity::Error, layout_.EntryOffsets[i],
            [&] {
              return Tag(i) + " has a negative size, " + std::to_string(map_.Objects.Size[i]);
            },
            {i});
      }
    }
    for (const Region& tag : analysis_.Regions) {
      if (tag.Kind != RegionKind::Tag) continue;
      if (tag.Start >= meta.Start && tag.End() <= meta.End()) continue;
      Add("outside-meta", Severity::Warning, tag.Start,
          [&] {
            return Named(tag) + " at " + HexText(tag.Start) + ", " + std::to_string(tag.Length) +
                   " bytes, lies outside the meta region [" + HexText(meta.Start) + ", " +
                   HexText(meta.End()) + ")";
          },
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

  std::string_view NameBytes(std::size_t tag) const {
    auto raw = layout_.IllFormedNames.find(tag);
    return raw != layout_.IllFormedNames.end() ? std::string_view(raw->second)
                                               : std::string_view(map_.Objects.Name[tag]);
  }

  void Duplicates() {
    const MapObjectInfo& o = map_.Objects;
    std::size_t count = o.Identifier.size();
    if (Enabled("duplicate-id"))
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
                [&] {
                  return Tag(later) + " has the identifier " +
                         HexText(static_cast<std::uint32_t>(o.Identifier[later])) + " of " +
                         Tag(first);
                },
                {first, later});
          });
    // Same class and same name; absent names are not compared.
    std::hash<std::string_view> text;
    if (Enabled("duplicate-name"))
      ForEachRepeat(
          count,
          [&](std::size_t i) {
            if (o.Name[i].empty()) return kSkip;
            return (text(o.Name[i]) * 31 + text(o.Class[i])) & (kSkip >> 1);
          },
          [&](std::size_t a, std::size_t b) {
            // By their bytes: two names whose bytes differ are not one, though both decode to
            // the same text (ill-formed bytes decode to U+FFFD).
            return o.Name[a] == o.Name[b] && o.Class[a] == o.Class[b] &&
                   NameBytes(a) == NameBytes(b);
          },
          [&](std::size_t first, std::size_t later) {
            Add("duplicate-name", Severity::Warning, layout_.EntryOffsets[later],
                [&] {
                  return Tag(later) + " has the class " + VisibleText(o.Class[later]) +
                         " and the name of " + Tag(first);
                },
                {first, later});
          });
  }

  void Texts() {
    for (const BadText& bad : layout_.BadTexts) {
      Add("bad-text", Severity::Warning, bad.Offset,
          [&] {
            return Tag(bad.Number) + ": its " + (bad.InName ? "name" : "class code") + " holds " +
                   (bad.IllFormed ? "bytes that are not well-formed UTF-8" : "a control character");
          },
          {bad.Number});
    }
  }

  const MapLayout& layout_;
  const LayoutAnalysis& analysis_;
  const Map& map_;
  const CheckOptions& options_;
  std::vector<Count> counts_;
  std::vector<Finding> findings_;
};

}  // namespace

const std::vector<const char*>& CheckNames() { return kCheckNames; }

CheckReport CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis,
                     const CheckOptions& options) {
  return Checker(layout, analysis, options).Run();
}

std::vector<Finding> CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis) {
  return CheckMap(layout, analysis, CheckOptions{}).Findings;
}

std::vector<Finding> CheckMap(const std::string& path) {
  MapLayout layout = ReadLayout(path);
  return CheckMap(layout, Analyse(layout, kNoTagOverlaps));
}

std::vector<Finding> CheckMap(Stream& stream, const std::string& path) {
  MapLayout layout = ReadLayout(stream, path);
  return CheckMap(layout, Analyse(layout, kNoTagOverlaps));
}

const char* SeverityName(Severity level) { return level == Severity::Error ? "error" : "warning"; }

}  // namespace Quorvel
