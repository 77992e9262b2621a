#ifndef QUORVEL_LAYOUT_MAP_LAYOUT_HPP_
#define QUORVEL_LAYOUT_MAP_LAYOUT_HPP_

/// \file
/// \brief ReadLayout(): where each piece of a map's table of contents lies in the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/io/stream.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

class MapFile;
class LayoutReader;

/// The kinds of region, in the order they sort in at the same offset.
enum class RegionKind : std::uint8_t {
  Header,       ///< The file header.
  IndexHeader,  ///< The index header, at the header's IndexOffset.
  TagTable,     ///< The tag table's entries, from the index header's TagsOffset.
  Names,        ///< The tags' names, from the header's FileTableOffset.
  Meta,         ///< The meta region, where the tags' data belongs.
  Tag           ///< One tag's data.
};

/// "header", "index-header", "tag-table", "names", "meta" or "tag".
QUORVEL_API const char* KindName(RegionKind kind);

/// Bytes [Start, Start + Length) of the file; Start may be negative and the end past the file,
/// for a map that says so. 24 bytes: a map of a million tags holds a million of them while
/// it is analysed. Plain data, shared freely between threads.
struct Region {
  /// What the bytes are.
  RegionKind Kind;
  /// The tag's number, for a Tag region (a tag count is a 32-bit value); else 0.
  std::uint32_t Number;
  /// The first byte.
  std::int64_t Start;
  /// How many bytes.
  std::int64_t Length;

  /// Just past the last byte.
  std::int64_t End() const { return Start + Length; }
};

/// A class code or name whose bytes in the file are not well-formed UTF-8, or hold a control
/// character. Plain data, shared freely between threads.
struct BadText {
  /// The tag's number.
  std::size_t Number;
  /// In the tag's name; else in its class code.
  bool InName;
  /// Where the entry starts, for a class code; where the name starts, for a name.
  std::int64_t Offset;
  /// The bytes are not well-formed UTF-8; else they hold a control character.
  bool IllFormed;
};

/// Where each tag table entry starts, computed rather than stored: the entries follow one
/// another 16 bytes apart from the index header's TagsOffset, and only an entry whose class
/// code is not ASCII takes more. Only those entries are kept, so a table of ASCII codes costs
/// nothing here. Immutable once made: shared freely between threads.
class QUORVEL_API EntryOffsetTable {
 public:
  /// Where entry `number` starts. Throws TagNumberError for a number past the table.
  std::int64_t operator[](std::size_t number) const;
  /// The number of entries.
  std::size_t Count() const noexcept { return count_; }
  /// Just past the last entry (TagsOffset when there are none).
  std::int64_t End() const noexcept;

 private:
  friend class LayoutReader;

  std::string path_;  // for messages
  std::int64_t first_ = 0;
  std::size_t count_ = 0;
  // For each entry longer than 16 bytes, by number: its number, and how many bytes the
  // entries after it stand past their 16-byte places.
  std::vector<std::pair<std::size_t, std::int64_t>> longer_;
};

/// A map's table of contents and where each piece of it lies in the file. The layout is
/// worked out from the table the reader made and the header's offsets: only a class code or
/// name that is not ASCII has its bytes read again, to find where it ends and to tell
/// ill-formed UTF-8 from a well-formed U+FFFD.
///
/// A layout made from a MapFile refers to the MapFile's own table, with no copy: it must not
/// outlive the MapFile. One made from a path or a stream holds the table it read. A layout
/// may be copied and moved, not assigned to.
///
/// Threads: a MapLayout is immutable once made; any number of threads may read one at once.
class QUORVEL_API MapLayout {
 public:
  /// The table of contents.
  const Map& Contents;
  /// The file's length in bytes.
  std::int64_t FileLength = 0;
  /// Header, index-header, tag-table, names and meta, in this order.
  std::vector<Region> Structure;
  /// Where each tag's entry starts in the tag table.
  EntryOffsetTable EntryOffsets;
  /// Each class code and name that is not well-formed text, class codes first, each kind by
  /// tag number.
  std::vector<BadText> BadTexts;
  /// The bytes of each name that is not well-formed UTF-8 (its text holds U+FFFD for them),
  /// by tag number.
  std::unordered_map<std::size_t, std::string> IllFormedNames;
  /// The same for class codes, in the order the entry holds them (last character first).
  std::unordered_map<std::size_t, std::string> IllFormedClasses;

  /// The file header's region.
  const Region& HeaderRegion() const { return Structure[0]; }
  /// The index header's region.
  const Region& IndexHeaderRegion() const { return Structure[1]; }
  /// The tag table's entries.
  const Region& TagTableRegion() const { return Structure[2]; }
  /// The tags' names, up to the last name's NUL.
  const Region& NamesRegion() const { return Structure[3]; }
  /// The meta region, where the tags' data belongs.
  const Region& MetaRegion() const { return Structure[4]; }
  /// Header, index header, tag table and names: the regions the reader itself consumes.
  static constexpr std::size_t kReadRegions = 4;

  /// The number of tags in the table.
  std::size_t TagCount() const noexcept { return Contents.Objects.Size.size(); }
  /// Tag `number`'s data: Size bytes at its FileOffset (a Length of 0 or less when the tag
  /// has none). Throws TagNumberError for a number past the table.
  Region TagRegion(std::size_t number) const;
  /// A number unique to this reading within the process, never 0; copies share it. An
  /// analysis records it, to be told from another layout's (see CheckMap()).
  std::uint64_t Identity() const noexcept { return identity_; }

 private:
  friend class LayoutReader;
  MapLayout(const Map& map, std::shared_ptr<const Map> owned);

  std::shared_ptr<const Map> owned_;  // the table, when the layout read it itself
  std::uint64_t identity_;
};

/// The layout of the map `file` holds, from its own table: nothing is opened or parsed again
/// (a stream of the MapFile's own serves the few bytes read again). The layout refers to the
/// MapFile's table and must not outlive it. Safe to call from many threads at once on one
/// MapFile.
///
/// Throws MapChangedError when the file changed since its table was read, and what reading
/// it throws (EndOfStreamError, ReadError).
QUORVEL_API MapLayout ReadLayout(const MapFile& file);
/// Reads the map at `path` read-only.
///
/// Throws what Map's constructor throws when the map cannot be read (OpenError,
/// EndOfStreamError, OutOfRangeError, ArrayCreationError, NotSeekableError, ReadError).
QUORVEL_API MapLayout ReadLayout(const std::string& path);
/// The same through a stream the caller opened (a MemoryStream, say); `path` is only stored.
/// The stream is not shared: one thread at a time.
///
/// Throws what Map's constructor throws when the map cannot be read.
QUORVEL_API MapLayout ReadLayout(Stream& stream, const std::string& path);

}  // namespace Quorvel

#endif  // QUORVEL_LAYOUT_MAP_LAYOUT_HPP_
