#ifndef QUORVEL_DIFF_MAP_DIFF_HPP_
#define QUORVEL_DIFF_MAP_DIFF_HPP_

/// \file
/// \brief What changed between two versions of a map, tag by tag: DiffMaps().
///
/// Tags are paired across the two tables by what they are, not by where they lie, so one
/// inserted tag does not make every later tag a change: a tag whose offset or table position
/// moved only because others moved is "only moved", not changed.
///
/// A MapDiff is plain data once made; one that is not changed may be read from many threads.
/// DiffMaps() only reads its two MapFiles, which other threads may read meanwhile.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/data/map_file.hpp"
#include "quorvel/export.hpp"
#include "quorvel/filter/tag_filter.hpp"

namespace Quorvel {

/// The change kinds, one letter each, as `git diff --name-status` writes them.
namespace DiffLetter {
constexpr char Added = 'A';              ///< A tag of B paired with none of A.
constexpr char Removed = 'D';            ///< A tag of A paired with none of B.
constexpr char Renamed = 'R';            ///< The name changed (same folder or another).
constexpr char ClassChanged = 'K';       ///< The class code changed.
constexpr char IdentifierChanged = 'I';  ///< The identifier changed.
constexpr char Resized = 'S';            ///< The data's size changed.
constexpr char DataChanged = 'C';        ///< The data changed at the same size (with Data).
constexpr char HeaderChanged = 'H';      ///< A header or index-header field that is not layout.
constexpr char OnlyMoved = 'O';          ///< Nothing changed but where it lies.
/// Every letter, in the order a status lists them: "ADRKISCHO".
constexpr std::string_view All = "ADRKISCHO";
}  // namespace DiffLetter

/// How tags are paired.
enum class DiffKey {
  Auto,  ///< Class and name, then identifier, then (with Data) content; the default.
  /// Class code and name bytes alone. A tag with no name is paired by no name: left alone.
  Name,
  Identifier,  ///< Identifier alone.
  Position,    ///< Table position alone: tag N of A with tag N of B.
};

/// The rule that paired two tags.
enum class PairRule {
  Name,        ///< Same class code and name bytes.
  Identifier,  ///< Same identifier.
  Content,     ///< Same SHA-256 of the data.
  Position,    ///< Same table position (DiffKey::Position).
};

/// What to compare. Plain data.
struct QUORVEL_API DiffOptions {
  /// Compare the data of paired tags byte by byte (streamed, in bounded memory) and pair tags
  /// left unpaired by content. Without it, C is never reported and content pairs nothing.
  bool Data = false;
  /// How to pair.
  DiffKey Key = DiffKey::Auto;
  /// Fields whose changes are not reported: a header or index-header field's name
  /// ("Signature"), or a tag field: "Name", "Class", "Identifier", "Size", "Data",
  /// "Offset" (position and offset moves). Throws ArgumentError from DiffMaps(), listing the
  /// names, for one that is not a field.
  std::vector<std::string> IgnoreFields;
  /// The changes listed: those of a tag that this filter takes on either side (a header change
  /// is always taken). Changes not taken are counted in MapDiff::FilteredOut. Pairing looks at
  /// every tag whatever the filter.
  TagFilter Filter;
  /// The letters listed (a subset of DiffLetter::All); changes with none of them are counted
  /// in FilteredOut. Empty means every letter but O: only-moved tags and layout fields are then
  /// counted, not listed, and not counted as filtered out. Throws ArgumentError from
  /// DiffMaps() for another letter.
  std::string Letters;
  /// Threads for pairing large tables, hashing and comparing data (0 and 1: the calling thread
  /// alone); the result does not depend on it.
  std::size_t Threads = 1;
};

/// A header or index-header field that differs.
struct FieldChange {
  /// "Header", "Index", or "Magic" (PrimaryMagic, SecondaryMagic).
  std::string_view Record;
  /// The field's name as HeaderValues()/IndexValues() give it ("Signature", "PrimaryMagic").
  std::string_view Field;
  /// The value in A.
  std::int64_t Before;
  /// The value in B.
  std::int64_t After;
  /// True for a field that follows from where things lie (FileSize, IndexOffset, MetaStart,
  /// MetaSize, FileCount, FileTableOffset, FileTableSize, TagsOffset, MetaCount and the
  /// magics): it makes the layout differ, and is not an H.
  bool Layout;
};

/// One tag of A and its pair in B, or a tag on one side alone.
struct TagChange {
  /// The letters that apply, in DiffLetter::All's order ("RS", "A", "O").
  std::string Status;
  /// Its number in A's table; empty for an added tag.
  std::optional<std::size_t> NumberA;
  /// Its number in B's table; empty for a removed tag.
  std::optional<std::size_t> NumberB;
  /// The rule that paired them; empty for an unpaired tag.
  std::optional<PairRule> Rule;
  /// True when the key that paired them (or left them alone) is shared by a different number
  /// of tags on the two sides, so the pairing within that group is a guess in table order.
  bool Ambiguous = false;
  /// For R: true when the folder changed too (the name up to its last '\\').
  bool FolderChanged = false;
  /// For C: the first byte (from the start of the data) that differs.
  std::optional<std::int64_t> FirstDifference;
  /// For C: how many bytes differ.
  std::optional<std::int64_t> BytesDiffering;
};

/// Bytes added, removed and changed within one class.
struct ClassStat {
  /// The class code, as the file stores it (padded to four characters).
  std::string Class;
  /// Sizes of added tags, plus what resized tags grew by.
  std::int64_t BytesAdded = 0;
  /// Sizes of removed tags, plus what resized tags shrank by.
  std::int64_t BytesRemoved = 0;
  /// Bytes that differ in tags whose data changed at the same size (with Data).
  std::int64_t BytesChanged = 0;
};

/// How many of each kind, over every change (listed or filtered out).
struct DiffCounts {
  std::size_t Added = 0;              ///< A.
  std::size_t Removed = 0;            ///< D.
  std::size_t Renamed = 0;            ///< R.
  std::size_t ClassChanged = 0;       ///< K.
  std::size_t IdentifierChanged = 0;  ///< I.
  std::size_t Resized = 0;            ///< S.
  std::size_t DataChanged = 0;        ///< C.
  std::size_t HeaderChanged = 0;      ///< H: header fields (not layout ones) that differ.
  std::size_t OnlyMoved = 0;          ///< O.
  std::size_t Ambiguous = 0;          ///< Pairs and unpaired tags marked Ambiguous.
  std::size_t LayoutFields = 0;       ///< Layout fields that differ (FieldChange::Layout).
};

/// The verdict on two maps.
enum class DiffVerdict {
  Identical,        ///< "identical"
  SameTagsAndData,  ///< "same tags and data, different layout"
  Different,        ///< "different"
};

/// What changed from map A to map B.
struct MapDiff {
  /// The first map's path, as its MapFile gives it.
  std::string PathA;
  /// The second map's path, as its MapFile gives it.
  std::string PathB;
  /// Whether data was compared (DiffOptions::Data).
  bool DataCompared = false;
  /// The listed header, index-header and magic fields that differ, in the records' declaration
  /// order: non-layout ones when H is listed, layout ones when O is (ignored fields left out).
  std::vector<FieldChange> Fields;
  /// The listed changes: those of A's tags (paired or removed) in A's table order, then the
  /// added tags in B's table order. A change names its tags by number: their fields are read
  /// from the two MapFiles' tables (TagsOf()).
  std::vector<TagChange> Tags;
  /// Every change's kind counted, listed or not.
  DiffCounts Counts;
  /// Changes not listed because of DiffOptions::Filter or Letters.
  std::size_t FilteredOut = 0;
  /// Per class code, in code order, the classes with any byte added, removed or changed by the
  /// listed changes (a resized tag's bytes under its class in B).
  std::vector<ClassStat> Stat;
  /// The verdict.
  DiffVerdict Verdict = DiffVerdict::Identical;

  /// Whether a change of any letter in `letters` was found (listed or filtered out; H counts
  /// each non-layout field change). For the exit status: `HasAny("ADRKISCHO")` is "differs".
  /// Throws ArgumentError for a letter not in DiffLetter::All.
  QUORVEL_API bool HasAny(std::string_view letters) const;
};

/// What changed from `a` to `b`. Reads both tables (already read by the MapFiles), and with
/// options.Data the data of every paired tag and the hashes of unpaired ones.
/// Throws ArgumentError for options a caller got wrong (an unknown field or letter, a bad
/// filter); MapChangedError, EndOfStreamError, ReadError as reading data does; std::bad_alloc.
QUORVEL_API MapDiff DiffMaps(const MapFile& a, const MapFile& b, const DiffOptions& options = {});

/// "identical", "same tags and data, different layout", "different".
QUORVEL_API std::string_view VerdictText(DiffVerdict verdict) noexcept;

/// "name", "id", "content", "position".
QUORVEL_API std::string_view PairRuleName(PairRule rule) noexcept;

}  // namespace Quorvel

#endif  // QUORVEL_DIFF_MAP_DIFF_HPP_
