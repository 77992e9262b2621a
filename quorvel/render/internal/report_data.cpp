// The report page's data, written straight into the output in columns: a million tags make
// some 60 MB of it, which the page parses at once.
#include "quorvel/render/internal/report_data.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quorvel/data/tag_data.hpp"
#include "quorvel/fields/field_values.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/render/json_escape.hpp"
#include "quorvel/render/json_keys.hpp"

namespace Quorvel {
namespace internal {

namespace {

class DataWriter {
 public:
  explicit DataWriter(Output& out) : out_(out) {}

  void String(std::string_view text) { WriteJsonString(out_, text, JsonEscapes::ForHtml); }
  void Number(std::int64_t value) { out_.WriteDecimal(value); }
  // The number, or null when there is none.
  template <typename Value>
  void NumberOrNull(const std::optional<Value>& value) {
    if (value) {
      Number(static_cast<std::int64_t>(*value));
    } else {
      Raw("null");
    }
  }
  void Raw(std::string_view text) { out_.Write(text); }
  // Members whose values are known texts: each key, then its value.
  void RawMembers(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    for (const auto& [key, value] : members) {
      Raw(key);
      Raw(value);
    }
  }
  template <typename Each>
  void Array(std::size_t count, Each each) {
    out_.Put('[');
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out_.Put(',');
      each(i);
    }
    out_.Put(']');
  }
  // A column packed into one string (FieldType::Packed): the differences, zig-zag coded, in
  // base-64 digits of five bits. A million tags' column takes a few megabytes, not ten, and
  // the page reads it into a typed array without a million numbers for its parser to make.
  template <typename ValueOf>
  void Packed(std::size_t count, ValueOf valueOf) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out_.Put('"');
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = static_cast<std::int64_t>(valueOf(i));
      // Values are 32-bit, so the difference fits.
      const std::uint64_t bits = static_cast<std::uint64_t>(value - previous) << 1;
      std::uint64_t coded = value < previous ? ~bits : bits;
      previous = value;
      while (coded >= 32) {
        out_.Put(kDigits[(coded & 31) | 32]);
        coded >>= 5;
      }
      out_.Put(kDigits[coded]);
    }
    out_.Put('"');
  }
  template <typename Values>
  void Fields(const Values& values) {
    out_.Put('{');
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out_.Put(',');
      String(values[i].Name);
      out_.Put(':');
      Number(values[i].Value);
    }
    out_.Put('}');
  }
  void Side(const Region& region, const std::vector<std::string>& keys) {
    Raw(keys[0]);
    String(KindName(region.Kind));
    Raw(keys[1]);
    if (region.Kind == RegionKind::Tag) {
      Number(region.Number);
    } else {
      Raw("null");
    }
    Raw("}");
  }

 private:
  Output& out_;
};

// The `"Key":` of each record's fields, made once from the records' descriptions, in the order
// the writers below write them (an order that differs from a description throws when made).
struct PageKeys {
  enum Page {
    kFilePath,
    kAbsolutePath,
    kFileLength,
    kUnreadable,
    kPrimaryMagic,
    kSecondaryMagic,
    kHeader,
    kIndex,
    kFindings,
    kErrors,
    kWarnings,
    kStructure,
    kGaps,
    kOverlaps,
    kOverlapsOmitted,
    kClasses,
    kTags,
    kFolders,
    kNameOrder
  };
  enum Finding {
    kFindingPath,
    kCheck,
    kSeverity,
    kFindingOffset,
    kMessage,
    kFindingTags,
    kOmitted,
    kSubject
  };
  enum Tags { kClass, kIdentifier, kOffset, kSize, kFolder, kInFolder, kName, kFile };
  std::vector<std::string> page = JsonKeysOf(
      "PageData", "{",
      {"FilePath", "AbsolutePath", "FileLength", "Unreadable", "PrimaryMagic", "SecondaryMagic",
       "Header", "Index", "Findings", "Errors", "Warnings", "Structure", "Gaps", "Overlaps",
       "OverlapsOmitted", "Classes", "Tags", "Folders", "NameOrder"});
  std::vector<std::string> failure = JsonKeysOf("ReadFailure", "{", {"Message", "Offset"});
  std::vector<std::string> finding = JsonKeysOf(
      "PageFinding", "{",
      {"FilePath", "Check", "Severity", "Offset", "Message", "Tags", "Omitted", "Subject"});
  std::vector<std::string> region =
      JsonKeysOf("Region", "{", {"Kind", "Start", "Length", "Number", "Name"});
  std::vector<std::string> gap = JsonKeysOf("Gap", "{", {"Start", "Length"});
  std::vector<std::string> overlap =
      JsonKeysOf("Overlap", "{", {"Start", "Length", "First", "Second"});
  std::vector<std::string> side = JsonKeysOf("Side", "{", {"Kind", "Number"});
  std::vector<std::string> tags =
      JsonKeysOf("PageTags", "{",
                 {"Class", "Identifier", "Offset", "Size", "Folder", "InFolder", "Name", "File"});
};

const PageKeys& Keys() {
  static const PageKeys keys;
  return keys;
}

// A hash of a class code under a key drawn once a process: a map chooses its class codes, and
// with a hash anyone can compute it could make them all land in one bucket. Codes hold four
// characters, at most 16 bytes, which the mixing takes in two words.
struct KeyedCodeHash {
  std::size_t operator()(std::string_view text) const noexcept {
    static const std::array<std::uint64_t, 2> kKey = [] {
      std::random_device device;
      auto word = [&] { return (std::uint64_t{device()} << 32) | device(); };
      return std::array<std::uint64_t, 2>{word() | 1, word() | 1};
    }();
    std::uint64_t hash = kKey[0] ^ text.size();
    for (std::size_t at = 0; at < text.size(); at += 16) {
      std::uint64_t words[2] = {0, 0};
      std::memcpy(words, text.data() + at, std::min<std::size_t>(16, text.size() - at));
      hash = Mix(hash ^ words[0] ^ kKey[1], words[1] ^ kKey[0]);
    }
    return static_cast<std::size_t>(hash);
  }

  // The high and low halves of the 128-bit product, folded.
  static std::uint64_t Mix(std::uint64_t a, std::uint64_t b) noexcept {
#ifdef __SIZEOF_INT128__
    __extension__ using Wide = unsigned __int128;
    Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
    std::uint64_t lo = a * b;
    std::uint64_t hi = (a >> 32) * (b >> 32) + (((a & 0xFFFFFFFF) * (b >> 32)) >> 32) +
                       (((a >> 32) * (b & 0xFFFFFFFF)) >> 32);
    return lo ^ hi;
#endif
  }
};

// Numbers standing for strings met again and again: class codes.
class Interned {
 public:
  std::size_t Of(std::string_view text) {
    // Tags of one class often follow each other.
    if (last_ < texts_.size() && texts_[last_] == text) return last_;
    auto [place, added] = numbers_.try_emplace(text, texts_.size());
    if (added) texts_.push_back(text);
    return last_ = place->second;
  }
  const std::vector<std::string_view>& Texts() const { return texts_; }

 private:
  std::unordered_map<std::string_view, std::size_t, KeyedCodeHash> numbers_;
  std::vector<std::string_view> texts_;
  std::size_t last_ = 0;  // the number given last
};

// The file name extract gives a tag when nothing had to change: see WriteReportData.
bool IsPlainFileName(std::string_view file, std::string_view name, std::string_view code) {
  std::size_t slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  if (code.empty()) return file == last;
  return file.size() == last.size() + 1 + code.size() && file.substr(0, last.size()) == last &&
         file[last.size()] == '.' && file.substr(last.size() + 1) == code;
}

// Whether `name` is the names of `folder` and the folders above it, each followed by `\`, and
// then something more: `rest` is where that more starts. So it is for most tags, and the page
// has the folders' names already.
bool RestAfterFolders(std::string_view name, const ExtractPaths& paths, std::size_t folder,
                      std::size_t& rest) {
  std::size_t end = name.rfind('\\');
  if (folder == 0 || end == std::string_view::npos) return false;
  const std::size_t last = end;
  for (std::size_t at = folder; at != 0;) {
    const ExtractPaths::FolderEntry& entry = paths.FolderAt(at);
    if (end < entry.Name.size() ||
        name.compare(end - entry.Name.size(), entry.Name.size(), entry.Name) != 0) {
      return false;
    }
    end -= entry.Name.size();
    at = entry.Parent;
    if (at != 0) {
      if (end == 0 || name[end - 1] != '\\') return false;
      --end;
    }
  }
  if (end != 0) return false;
  rest = last + 1;
  return true;
}

// The path the map was opened by, made absolute from the current folder; as it is when that
// cannot be known (the folder removed). Not normalised: "link/.." is not the link's parent.
std::string AbsolutePathOf(const std::string& path) {
  if (path.empty()) return path;
  try {
    std::error_code failed;
    std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::u8path(path), failed);
    return failed ? path : absolute.u8string();
  } catch (const std::system_error&) {  // a name Windows cannot convert
    return path;
  }
}

// The page's first keys, as far as FilePath..Index; what was not read is null.
void WriteHead(DataWriter& json, const std::string& path, std::int64_t fileLength,
               const UnreadableMap* unreadable, std::int32_t primaryMagic,
               std::int32_t secondaryMagic, const MapHeaderInfo* header,
               const MapIndexHeaderInfo* index) {
  const PageKeys& keys = Keys();
  json.Raw(keys.page[PageKeys::kFilePath]);
  json.String(WellFormedText(path));
  json.Raw(keys.page[PageKeys::kAbsolutePath]);
  json.String(WellFormedText(AbsolutePathOf(path)));
  json.Raw(keys.page[PageKeys::kFileLength]);
  json.Number(fileLength);
  json.Raw(keys.page[PageKeys::kUnreadable]);
  if (unreadable) {
    json.Raw(keys.failure[0]);
    json.String(WellFormedText(unreadable->Message));
    json.Raw(keys.failure[1]);
    json.NumberOrNull(unreadable->Offset);
    json.Raw("}");
  } else {
    json.Raw("null");
  }
  json.Raw(keys.page[PageKeys::kPrimaryMagic]);
  json.Number(primaryMagic);
  json.Raw(keys.page[PageKeys::kSecondaryMagic]);
  json.Number(secondaryMagic);
  json.Raw(keys.page[PageKeys::kHeader]);
  if (header) {
    json.Fields(HeaderValues(*header));
  } else {
    json.Raw("null");
  }
  json.Raw(keys.page[PageKeys::kIndex]);
  if (index) {
    json.Fields(IndexValues(*index));
  } else {
    json.Raw("null");
  }
}

void WriteStructureRegion(DataWriter& json, RegionKind kind, std::int64_t start,
                          std::int64_t length) {
  const std::vector<std::string>& keys = Keys().region;
  json.Raw(keys[0]);
  json.String(KindName(kind));
  json.Raw(keys[1]);
  json.Number(start);
  json.Raw(keys[2]);
  json.Number(length);
  // A region as layout has it, of which these are never a tag's.
  json.Raw(keys[3]);
  json.Raw("null");
  json.Raw(keys[4]);
  json.Raw("null}");
}

// The tag a finding is about: of its tags, the one whose entry holds its offset, else the one
// whose data does, else its only tag.
std::optional<std::size_t> SubjectOf(const MapLayout& layout, const Finding& finding) {
  const Map& map = layout.Contents;
  const std::size_t count = map.Objects.Name.size();
  {
    const std::int64_t at = finding.Offset;
    for (std::size_t tag : finding.Tags) {
      if (tag >= count) continue;
      const std::int64_t end =
          tag + 1 < count ? layout.EntryOffsets[tag + 1] : layout.EntryOffsets.End();
      if (layout.EntryOffsets[tag] <= at && at < end) return tag;
    }
    for (std::size_t tag : finding.Tags) {
      if (tag >= count) continue;
      const std::int64_t start = FileOffsetOf(map, tag);
      const std::int64_t size = map.Objects.Size[tag];
      if (size > 0 && start <= at && at - start < size) return tag;
    }
  }
  if (finding.Tags.size() == 1 && finding.Tags[0] < count) return finding.Tags[0];
  return std::nullopt;
}

}  // namespace

void WriteUnreadableReportData(Output& out, const UnreadableMap& map) {
  DataWriter json(out);
  WriteHead(json, map.FilePath, map.FileLength, &map, map.PrimaryMagic, map.SecondaryMagic,
            map.Header ? &*map.Header : nullptr, map.Index ? &*map.Index : nullptr);
  // The one finding `check` makes of it.
  const PageKeys& keys = Keys();
  const std::vector<std::string>& finding = keys.finding;
  json.Raw(keys.page[PageKeys::kFindings]);
  json.Raw("[");
  json.Raw(finding[PageKeys::kFindingPath]);
  json.String(WellFormedText(map.FilePath));
  json.Raw(finding[PageKeys::kCheck]);
  json.Raw("\"unreadable\"");
  json.Raw(finding[PageKeys::kSeverity]);
  json.Raw("\"error\"");
  json.Raw(finding[PageKeys::kFindingOffset]);
  json.NumberOrNull(map.Offset);
  json.Raw(finding[PageKeys::kMessage]);
  json.String(WellFormedText(map.Message));
  json.RawMembers({{finding[PageKeys::kFindingTags], "[]"},
                   {finding[PageKeys::kOmitted], "0"},
                   {finding[PageKeys::kSubject], "null}]"},
                   {keys.page[PageKeys::kErrors], "1"},
                   {keys.page[PageKeys::kWarnings], "0"},
                   {keys.page[PageKeys::kStructure], "["}});
  if (map.Header) WriteStructureRegion(json, RegionKind::Header, 0, MapFormat::kHeaderBytes);
  if (map.Index) {
    json.Raw(map.Header ? "," : "");
    WriteStructureRegion(json, RegionKind::IndexHeader, map.Header->IndexOffset,
                         MapFormat::kIndexHeaderBytes);
  }
  json.Raw("]");
  // No tags: empty lists, and empty packed columns.
  json.RawMembers({{keys.page[PageKeys::kGaps], "[]"},
                   {keys.page[PageKeys::kOverlaps], "[]"},
                   {keys.page[PageKeys::kOverlapsOmitted], "0"},
                   {keys.page[PageKeys::kClasses], "[]"},
                   {keys.page[PageKeys::kTags], ""}});
  for (std::size_t i = 0; i < keys.tags.size(); ++i) {
    json.Raw(keys.tags[i]);
    json.Raw(i == PageKeys::kName || i == PageKeys::kFile ? "[]" : "\"\"");
  }
  json.Raw("}");
  json.RawMembers(
      {{keys.page[PageKeys::kFolders], "[]"}, {keys.page[PageKeys::kNameOrder], "\"\"}"}});
}

void WriteReportData(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis,
                     const CheckReport& report,
                     const std::function<const ExtractPaths&()>& extractPaths) {
  const Map& map = layout.Contents;
  const MapObjectInfo& objects = map.Objects;
  const std::size_t count = objects.Name.size();
  DataWriter json(out);
  // The tags in the order of their names, which a page could take a second to sort on a million
  // tags: sorted here meanwhile, on a thread of its own when the system gives one.
  auto sortByName = [&objects, count] {
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return objects.Name[a] < objects.Name[b];
    });
    return order;
  };
  std::future<std::vector<std::uint32_t>> byName;
  try {
    byName = std::async(count < 100000 ? std::launch::deferred : std::launch::async, sortByName);
  } catch (const std::system_error&) {
    byName = std::async(std::launch::deferred, sortByName);
  }

  WriteHead(json, map.FilePath, layout.FileLength, nullptr, map.PrimaryMagic, map.SecondaryMagic,
            &map.Header, &map.Index);

  const PageKeys& keys = Keys();
  const std::vector<std::string>& findingKeys = keys.finding;
  json.Raw(keys.page[PageKeys::kFindings]);
  json.Array(report.Findings.size(), [&](std::size_t i) {
    const Finding& finding = report.Findings[i];
    json.Raw(findingKeys[PageKeys::kFindingPath]);
    json.String(WellFormedText(map.FilePath));
    json.Raw(findingKeys[PageKeys::kCheck]);
    json.String(finding.Check);
    json.Raw(findingKeys[PageKeys::kSeverity]);
    json.String(SeverityName(finding.Level));
    json.Raw(findingKeys[PageKeys::kFindingOffset]);
    json.Number(finding.Offset);
    json.Raw(findingKeys[PageKeys::kMessage]);
    json.String(finding.Message);
    json.Raw(findingKeys[PageKeys::kFindingTags]);
    json.Array(finding.Tags.size(),
               [&](std::size_t t) { json.Number(static_cast<std::int64_t>(finding.Tags[t])); });
    json.Raw(findingKeys[PageKeys::kOmitted]);
    json.Number(static_cast<std::int64_t>(finding.Omitted));
    json.Raw(findingKeys[PageKeys::kSubject]);
    std::optional<std::size_t> subject = SubjectOf(layout, finding);
    json.NumberOrNull(subject);
    json.Raw("}");
  });
  json.Raw(keys.page[PageKeys::kErrors]);
  json.Number(static_cast<std::int64_t>(report.Errors));
  json.Raw(keys.page[PageKeys::kWarnings]);
  json.Number(static_cast<std::int64_t>(report.Warnings));

  json.Raw(keys.page[PageKeys::kStructure]);
  json.Array(layout.Structure.size(), [&](std::size_t i) {
    const Region& region = layout.Structure[i];
    WriteStructureRegion(json, region.Kind, region.Start, region.Length);
  });
  json.Raw(keys.page[PageKeys::kGaps]);
  json.Array(analysis.Gaps.size(), [&](std::size_t i) {
    json.Raw(keys.gap[0]);
    json.Number(analysis.Gaps[i].Start);
    json.Raw(keys.gap[1]);
    json.Number(analysis.Gaps[i].Length);
    json.Raw("}");
  });
  json.Raw(keys.page[PageKeys::kOverlaps]);
  json.Array(analysis.Overlaps.size(), [&](std::size_t i) {
    const Overlap& overlap = analysis.Overlaps[i];
    json.Raw(keys.overlap[0]);
    json.Number(overlap.Start);
    json.Raw(keys.overlap[1]);
    json.Number(overlap.Length);
    json.Raw(keys.overlap[2]);
    json.Side(overlap.First, keys.side);
    json.Raw(keys.overlap[3]);
    json.Side(overlap.Second, keys.side);
    json.Raw("}");
  });
  json.Raw(keys.page[PageKeys::kOverlapsOmitted]);
  json.Number(static_cast<std::int64_t>(analysis.OmittedTagOverlaps));

  // Each tag's class is its number in Classes, looked up again as the column is written rather
  // than kept: 4 bytes a tag less while the paths are made.
  Interned classes;
  for (std::size_t i = 0; i < count; ++i) classes.Of(objects.Class[i]);
  json.Raw(keys.page[PageKeys::kClasses]);
  json.Array(classes.Texts().size(), [&](std::size_t i) { json.String(classes.Texts()[i]); });

  // The columns the extraction paths are not needed for first: the paths may still be in the
  // making.
  json.Raw(keys.page[PageKeys::kTags]);
  json.Raw(keys.tags[PageKeys::kClass]);
  json.Packed(count, [&](std::size_t i) { return classes.Of(objects.Class[i]); });
  json.Raw(keys.tags[PageKeys::kIdentifier]);
  json.Packed(count, [&](std::size_t i) { return objects.Identifier[i]; });
  json.Raw(keys.tags[PageKeys::kOffset]);
  json.Packed(count, [&](std::size_t i) { return objects.Offset[i]; });
  json.Raw(keys.tags[PageKeys::kSize]);
  json.Packed(count, [&](std::size_t i) { return objects.Size[i]; });

  const ExtractPaths& paths = extractPaths();
  json.Raw(keys.tags[PageKeys::kFolder]);
  json.Packed(count, [&](std::size_t i) { return static_cast<std::int64_t>(paths[i].Folder); });
  // Whether each name is its folders' names and a rest (RestAfterFolders), found on several
  // threads: it walks up each tag's folders, which on a million tags is mostly waiting for
  // memory. A byte a tag, not where the rest starts: just past the name's last `\`, found
  // again as the name is written.
  std::vector<std::uint8_t> inFolder(count, 0);
  {
    const std::size_t threads =
        count < 100000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    auto part = [&](std::size_t which) {
      for (std::size_t i = which * count / threads; i < (which + 1) * count / threads; ++i) {
        std::size_t rest = 0;
        if (RestAfterFolders(objects.Name[i], paths, paths[i].Folder, rest)) {
          inFolder[i] = 1;
        }
      }
    };
    // Parts no thread could be started for (the system out of memory or threads) are done on
    // this one.
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    for (; started < threads; ++started) {
      try {
        helpers.emplace_back(part, started);
      } catch (const std::system_error&) {
        break;
      }
    }
    part(0);
    for (std::size_t t = started; t < threads; ++t) part(t);
    for (std::thread& helper : helpers) helper.join();
  }
  json.Raw(keys.tags[PageKeys::kInFolder]);
  json.Packed(count, [&](std::size_t i) { return inFolder[i]; });
  json.Raw(keys.tags[PageKeys::kName]);
  json.Array(count, [&](std::size_t i) {
    std::string_view name = objects.Name[i];
    json.String(inFolder[i] ? name.substr(name.rfind('\\') + 1) : name);
  });
  json.Raw(keys.tags[PageKeys::kFile]);
  json.Array(count, [&](std::size_t i) {
    std::string_view file = paths[i].File;
    if (IsPlainFileName(file, objects.Name[i], objects.Class[i])) {
      json.Raw("0");
    } else {
      json.String(file);
    }
  });
  json.Raw("}");
  json.Raw(keys.page[PageKeys::kFolders]);
  json.Array(paths.FolderCount() - 1, [&](std::size_t i) {
    const ExtractPaths::FolderEntry& folder = paths.FolderAt(i + 1);
    json.Raw("[");
    json.Number(static_cast<std::int64_t>(folder.Parent));
    json.Raw(",");
    json.String(folder.Name);
    json.Raw("]");
  });
  json.Raw(keys.page[PageKeys::kNameOrder]);
  const std::vector<std::uint32_t>& nameOrder = byName.get();
  json.Packed(count, [&](std::size_t i) { return nameOrder[i]; });
  json.Raw("}");
}

}  // namespace internal
}  // namespace Quorvel
