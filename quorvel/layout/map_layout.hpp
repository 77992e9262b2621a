#ifndef QUORVEL_LAYOUT_MAP_LAYOUT_HPP_
#define QUORVEL_LAYOUT_MAP_LAYOUT_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorvel/map/map.hpp"

namespace Quorvel {

// The kinds of region, in the order they sort in at the same offset.
enum class RegionKind : std::uint8_t { Header, IndexHeader, TagTable, Names, Meta, Tag };
const char* KindName(RegionKind kind);

// Bytes [Start, Start + Length) of the file; Start may be negative and the end past the file,
// for a map that says so.
// 24 bytes: a map of a million tags holds two million of them while it is checked.
struct Region {
  RegionKind Kind;
  std::uint32_t Number;  // the tag's, for a Tag region (a tag count is a 32-bit value); else 0
  std::int64_t Start;
  std::int64_t Length;

  std::int64_t End() const { return Start + Length; }
};

// A class code or name whose bytes in the file are not well-formed UTF-8, or hold a control
// character.
struct BadText {
  std::size_t Number;
  bool InName;          // else in the class code
  std::int64_t Offset;  // of the entry for a class code, of the name for a name
  bool IllFormed;       // else a control character
};

// A map's table of contents and where each piece of it lies in the file, as the reader
// consumes it: the records are read once, and the reader records where each entry and name
// starts and where the tag table and the names end (TableTrace). Only a class code or name
// that is not ASCII has its bytes read again, at that recorded place, to tell ill-formed
// UTF-8 from a well-formed U+FFFD.
struct MapLayout {
  Map Contents;
  std::int64_t FileLength;
  std::vector<Region> Structure;  // header, index-header, tag-table, names, meta, in this order
  std::vector<Region> Tags;       // tags with data (Size > 0), in table order
  std::vector<std::int64_t> EntryOffsets;
  std::vector<BadText> BadTexts;
  // The bytes of each name that is not well-formed UTF-8 (its text holds U+FFFD for them).
  std::unordered_map<std::size_t, std::string> IllFormedNames;
  // The same for class codes, in the order the entry holds them (last character first).
  std::unordered_map<std::size_t, std::string> IllFormedClasses;

  const Region& HeaderRegion() const { return Structure[0]; }
  const Region& IndexHeaderRegion() const { return Structure[1]; }
  const Region& TagTableRegion() const { return Structure[2]; }
  const Region& NamesRegion() const { return Structure[3]; }
  const Region& MetaRegion() const { return Structure[4]; }
  // Header, index header, tag table and names: the regions the reader itself consumes.
  static constexpr std::size_t kReadRegions = 4;
};

// Reads the map at `path` read-only. Throws Quorvel::Error when the map cannot be read, as
// Map does.
MapLayout ReadLayout(const std::string& path);
// The same through a stream the caller opened (a MemoryStream, say); `path` is only stored.
MapLayout ReadLayout(Stream& stream, const std::string& path);

}  // namespace Quorvel

#endif  // QUORVEL_LAYOUT_MAP_LAYOUT_HPP_
