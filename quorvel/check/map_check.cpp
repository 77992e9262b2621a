#include "quorvel/check/map_check.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "quorvel/error.hpp"
#include "quorvel/internal/interruption_countdown.hpp"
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
    if (Enabled("duplicate-id")) DuplicateIds();
    if (Enabled("duplicate-name")) DuplicateNames();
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
    // Uncapped, a damaged map has millions to sort: the comparisons step the countdown too.
    internal::InterruptionCountdown poll;
    std::stable_sort(findings_.begin(), findings_.end(),
                     [&poll](const Finding& a, const Finding& b) {
                       poll.Step();
                       return a.Offset < b.Offset;
                     });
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
    internal::InterruptionCountdown poll;
    for (const Region& region : analysis_.Regions) {
      poll.Step();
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
    if (Enabled("tag-over-structure")) TagsOverStructure();
  }

  // One finding per tag and structural region they share bytes in, by offset: a merge of one
  // run per region, each by offset already (the tags are by start, and the shared bytes
  // start at the later start of the two), so that a cap lists the first by offset.
  void TagsOverStructure() {
    const std::vector<Region>& regions = analysis_.Regions;
    constexpr std::size_t kRuns = MapLayout::kReadRegions;
    std::size_t next[kRuns] = {};  // each run's next tag in `regions`
    auto shared = [&](std::size_t k, std::size_t at) {
      const Region& tag = regions[at];
      const Region& structure = layout_.Structure[k];
      return tag.Kind == RegionKind::Tag && structure.Length > 0 &&
             std::min(tag.End(), structure.End()) > std::max(tag.Start, structure.Start);
    };
    auto skip = [&](std::size_t k) {
      while (next[k] < regions.size() && !shared(k, next[k])) ++next[k];
    };
    for (std::size_t k = 0; k < kRuns; ++k) skip(k);
    internal::InterruptionCountdown poll;
    for (;;) {
      poll.Step();
      // The run whose next finding comes first: by offset, then by tag, then by region.
      std::size_t best = kRuns;
      std::int64_t bestStart = 0;
      for (std::size_t k = 0; k < kRuns; ++k) {
        if (next[k] == regions.size()) continue;
        std::int64_t start = std::max(regions[next[k]].Start, layout_.Structure[k].Start);
        if (best == kRuns || start < bestStart || (start == bestStart && next[k] < next[best])) {
          best = k;
          bestStart = start;
        }
      }
      if (best == kRuns) return;
      const Region& tag = regions[next[best]];
      const Region& structure = layout_.Structure[best];
      std::int64_t end = std::min(tag.End(), structure.End());
      Add("tag-over-structure", Severity::Error, bestStart,
          [&] { return SharedText(tag, structure, bestStart, end - bestStart); }, {tag.Number});
      ++next[best];
      skip(best);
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
    // MetaSize's finding among the entries' by offset: a tag table can start in the header.
    bool metaSizeDone = map_.Header.MetaSize >= 0;
    auto metaSize = [&] {
      metaSizeDone = true;
      Add("negative-size", Severity::Error, MapFormat::kMetaSizeOffset, [&] {
        return "MetaSize is negative, " + std::to_string(map_.Header.MetaSize) +
               ": the meta region is taken as empty";
      });
    };
    internal::InterruptionCountdown poll;
    for (std::size_t i = 0; i < map_.Objects.Size.size(); ++i) {
      poll.Step();
      if (map_.Objects.Size[i] >= 0) continue;
      if (!metaSizeDone && layout_.EntryOffsets[i] >= MapFormat::kMetaSizeOffset) metaSize();
      Add("negative-size", Severity::Error, layout_.EntryOffsets[i],
          [&] { return Tag(i) + " has a negative size, " + std::to_string(map_.Objects.Size[i]); },
          {i});
    }
    if (!metaSizeDone) metaSize();
    for (const Region& tag : analysis_.Regions) {
      poll.Step();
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

  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  // `items` (tag numbers) in order of key(item), those of one key in the order given: two
  // stable passes of 16 bits, in time linear whatever the keys (a hash table keyed by what a
  // map says can be made to put every key in one chain).
  template <typename Key>
  static void SortByKey(std::vector<std::uint32_t>& items, Key key) {
    std::vector<std::uint32_t> scratch(items.size());
    std::vector<std::size_t> starts(std::size_t{1} << 16);
    internal::InterruptionCountdown poll;
    for (int shift : {0, 16}) {
      std::fill(starts.begin(), starts.end(), 0);
      for (std::uint32_t item : items) ++starts[(key(item) >> shift) & 0xFFFF];
      std::size_t next = 0;
      for (std::size_t& start : starts) next += std::exchange(start, next);
      for (std::uint32_t item : items) {
        poll.Step();
        scratch[starts[(key(item) >> shift) & 0xFFFF]++] = item;
      }
      items.swap(scratch);
    }
  }

  // For each tag whose key an earlier tag has, the first tag that has it (else kNone), from
  // `items` sorted by key, those of one key by number: `same` tells whether two neighbours
  // share the key.
  template <typename Same>
  static std::vector<std::uint32_t> FirstsOfRuns(const std::vector<std::uint32_t>& items,
                                                 std::size_t count, Same same) {
    std::vector<std::uint32_t> first(count, kNone);
    std::size_t run = 0;
    internal::InterruptionCountdown poll;
    for (std::size_t k = 1; k < items.size(); ++k) {
      poll.Step();
      if (same(items[run], items[k])) {
        first[items[k]] = items[run];
      } else {
        run = k;
      }
    }
    return first;
  }

  std::string_view NameBytes(std::size_t tag) const {
    if (!layout_.IllFormedNames.empty()) {
      auto raw = layout_.IllFormedNames.find(tag);
      if (raw != layout_.IllFormedNames.end()) return raw->second;
    }
    return map_.Objects.Name[tag];
  }

  // A class code's bytes, or its text when that is well-formed (the same bytes, reversed):
  // FF FF FF FF and FE FE FE FE both decode to U+FFFD, yet are two classes.
  std::string_view ClassBytes(std::size_t tag) const {
    if (!layout_.IllFormedClasses.empty()) {
      auto raw = layout_.IllFormedClasses.find(tag);
      if (raw != layout_.IllFormedClasses.end()) return raw->second;
    }
    return map_.Objects.Class[tag];
  }

  // Each tag whose identifier an earlier tag has, with the first such tag, in table order
  // (the order of their entries): a sort of the identifiers, no table keyed by them.
  void DuplicateIds() {
    const std::vector<std::int32_t>& ids = map_.Objects.Identifier;
    std::vector<std::uint32_t> items(ids.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<std::uint32_t>(i);
    auto key = [&](std::uint32_t i) { return static_cast<std::uint32_t>(ids[i]); };
    SortByKey(items, key);
    std::vector<std::uint32_t> first = FirstsOfRuns(
        items, ids.size(), [&](std::uint32_t a, std::uint32_t b) { return key(a) == key(b); });
    items = {};
    internal::InterruptionCountdown poll;
    for (std::size_t later = 0; later < first.size(); ++later) {
      poll.Step();
      if (first[later] == kNone) continue;
      std::size_t earlier = first[later];
      Add("duplicate-id", Severity::Warning, layout_.EntryOffsets[later],
          [&] {
            return Tag(later) + " has the identifier " +
                   HexText(static_cast<std::uint32_t>(ids[later])) + " of " + Tag(earlier);
          },
          {earlier, later});
    }
  }

  // The same for the class and name, both by their bytes; absent names are not compared.
  // Sorted by a hash of the bytes; a run of one hash (which a map can make long) is sorted by
  // the bytes themselves, so no key costs more than a sort.
  void DuplicateNames() {
    const MapObjectInfo& o = map_.Objects;
    std::size_t count = o.Name.size();
    std::vector<std::uint32_t> hashes(count);
    std::vector<std::uint32_t> items;
    std::hash<std::string_view> hash;
    internal::InterruptionCountdown poll;
    for (std::size_t i = 0; i < count; ++i) {
      poll.Step();
      if (o.Name[i].empty()) continue;
      std::uint64_t h = hash(NameBytes(i)) * 0x9E3779B97F4A7C15ull ^ hash(ClassBytes(i));
      hashes[i] = static_cast<std::uint32_t>(h ^ (h >> 32));
      items.push_back(static_cast<std::uint32_t>(i));
    }
    SortByKey(items, [&](std::uint32_t i) { return hashes[i]; });
    // Within a run of one hash: by the bytes, then by number, so each key's first tag leads.
    for (std::size_t run = 0; run < items.size();) {
      poll.Step();
      std::size_t end = run + 1;
      while (end < items.size() && hashes[items[end]] == hashes[items[run]]) ++end;
      if (end - run > 2) {
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(run),
                  items.begin() + static_cast<std::ptrdiff_t>(end),
                  [&](std::uint32_t a, std::uint32_t b) {
                    return std::make_tuple(ClassBytes(a), NameBytes(a), a) <
                           std::make_tuple(ClassBytes(b), NameBytes(b), b);
                  });
      }
      run = end;
    }
    std::vector<std::uint32_t> first =
        FirstsOfRuns(items, count, [&](std::uint32_t a, std::uint32_t b) {
          return hashes[a] == hashes[b] && NameBytes(a) == NameBytes(b) &&
                 ClassBytes(a) == ClassBytes(b);
        });
    items = {};
    hashes = {};
    for (std::size_t later = 0; later < count; ++later) {
      poll.Step();
      if (first[later] == kNone) continue;
      std::size_t earlier = first[later];
      Add("duplicate-name", Severity::Warning, layout_.EntryOffsets[later],
          [&] {
            return Tag(later) + " has the class " + VisibleText(o.Class[later]) +
                   " and the name of " + Tag(earlier);
          },
          {earlier, later});
    }
  }

  // The class codes' faults, then the names': merged by offset, since the names can lie
  // before the tag table.
  void Texts() {
    const std::vector<BadText>& bad = layout_.BadTexts;
    std::size_t names = 0;
    while (names < bad.size() && !bad[names].InName) ++names;
    std::size_t c = 0;
    std::size_t n = names;
    internal::InterruptionCountdown poll;
    while (c < names || n < bad.size()) {
      poll.Step();
      bool takeClass = n == bad.size() || (c < names && bad[c].Offset <= bad[n].Offset);
      const BadText& text = bad[takeClass ? c++ : n++];
      Add("bad-text", Severity::Warning, text.Offset,
          [&] {
            return Tag(text.Number) + ": its " + (text.InName ? "name" : "class code") + " holds " +
                   (text.IllFormed ? "bytes that are not well-formed UTF-8"
                                   : "a control character");
          },
          {text.Number});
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

const std::vector<std::string_view>& CheckNames() {
  // Views of the checker's own names: a finding's Check compares equal to them by value.
  static const std::vector<std::string_view> names(kCheckNames.begin(), kCheckNames.end());
  return names;
}

Severity SeverityOf(std::string_view check) {
  // The errors lead the list.
  constexpr std::size_t kErrors = 7;
  for (std::size_t i = 0; i < kCheckNames.size(); ++i) {
    if (check == kCheckNames[i]) return i < kErrors ? Severity::Error : Severity::Warning;
  }
  ValidateCheckOptions({{std::string(check)}, {}, kDefaultMaxPerCheck});
  throw std::logic_error("no severity for the check " + std::string(check));
}

void ValidateCheckOptions(const CheckOptions& options) {
  const std::vector<std::string_view>& known = CheckNames();
  for (const std::vector<std::string>* names : {&options.Selected, &options.Ignored}) {
    for (const std::string& name : *names) {
      if (std::find(known.begin(), known.end(), name) != known.end()) continue;
      std::string list;
      for (std::string_view check : known) (list += list.empty() ? "" : ", ") += check;
      throw ArgumentError("unknown check '" + QuotedName(name) + "'; the checks are " + list);
    }
  }
}

CheckReport CheckMap(const MapLayout& layout, const LayoutAnalysis& analysis,
                     const CheckOptions& options) {
  ValidateCheckOptions(options);
  // The checker takes tag numbers from the analysis to index the layout's table.
  if (analysis.LayoutIdentity != layout.Identity() || analysis.TagCount != layout.TagCount()) {
    throw MismatchError(
        layout.Contents.FilePath + ": the layout analysis handed in was made of another layout",
        layout.Contents.FilePath);
  }
  return Checker(layout, analysis, options).Run();
}

const char* SeverityName(Severity level) { return level == Severity::Error ? "error" : "warning"; }

}  // namespace Quorvel
