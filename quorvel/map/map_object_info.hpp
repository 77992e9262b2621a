#ifndef QUORVEL_MAP_MAP_OBJECT_INFO_HPP_
#define QUORVEL_MAP_MAP_OBJECT_INFO_HPP_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/io/binary_reader.hpp"
#include "quorvel/map/string_column.hpp"

namespace Quorvel {

/// Where the reading of a tag table found each of its parts, as the reader stood: for a caller
/// that maps the file's layout from the one reading, with no second parser of its own.
struct QUORVEL_API TableTrace {
  std::vector<std::int64_t> EntryOffsets;  ///< where each entry starts
  std::int64_t EntriesEnd = 0;             ///< just past the last entry (TagsOffset with none)
  std::vector<std::int64_t> NameOffsets;   ///< where each name starts
  std::int64_t NamesEnd = 0;  ///< just past the last name's NUL (FileTableOffset with none)
};

/// The tag table, as five parallel arrays indexed by tag number.
///
/// Tag entries, 16 bytes each from TagsOffset, read one after another:
///   +0   class code: four characters stored last character first ("dcba" holds "abcd")
///   +4   Identifier  int32
///   +8   Offset      int32, the stored offset (the secondary magic is not subtracted)
///   +12  Size        int32
/// The stride is 16 bytes as long as class codes are ASCII; a code with multi-byte UTF-8
/// characters takes more bytes, and the entries after it move with it.
///
/// Names, from FileTableOffset: one NUL-terminated UTF-8 string per tag, back to back in tag
/// order. A name with no characters (a NUL straight away) is absent and held as "".
///
/// Once constructed, a record is plain data: any number of threads may read it at once; one that
/// is changed must not be read meanwhile. Its constructor uses the reader it is given, which no
/// other thread may use at the same time.
class QUORVEL_API MapObjectInfo {
 public:
  /// Reads `metaCount` tag entries at `tagsOffset` and as many names at `fileTableOffset`,
  /// wherever the reader stands; leaves it just past the last name's NUL (at fileTableOffset
  /// when there are no tags). `secondaryMagic` does not enter the reading.
  ///
  /// Throws OutOfRangeError for a negative offset, ArrayCreationError for a negative
  /// `metaCount` or when memory runs out, EndOfStreamError when the entries or names run past
  /// the end (before anything is allocated when the entries cannot fit in the file), and what
  /// the stream throws.
  MapObjectInfo(BinaryReader& br, std::int32_t tagsOffset, std::int32_t metaCount,
                std::int32_t secondaryMagic, std::int32_t fileTableOffset);
  /// The same, recording in `trace` where each entry and name was found.
  MapObjectInfo(BinaryReader& br, std::int32_t tagsOffset, std::int32_t metaCount,
                std::int32_t secondaryMagic, std::int32_t fileTableOffset, TableTrace& trace);

  /// `chars` in reverse order, last character first, as UTF-8.
  std::string ReverseString(std::u32string_view chars) const;

  /// Each tag's identifier (+4 of its entry).
  std::vector<std::int32_t> Identifier;
  /// Each tag's stored offset (+8), the secondary magic not subtracted.
  std::vector<std::int32_t> Offset;
  /// Each tag's data size in bytes (+12); negative in a damaged table.
  std::vector<std::int32_t> Size;
  /// Each tag's class code, in reading order ("abcd" for stored "dcba"); element i is a
  /// std::string_view into the column.
  StringColumn Class;
  /// Each tag's name, UTF-8; "" when absent. Element i is a std::string_view into the column.
  StringColumn Name;

 private:
  void Read(BinaryReader& br, std::int32_t tagsOffset, std::int32_t metaCount,
            std::int32_t fileTableOffset, TableTrace* trace);
  void CreateArrays(Stream& stream, std::int32_t tagsOffset, std::int32_t metaCount,
                    std::int32_t fileTableOffset);
  // Traced: `trace` is not null and records as the reading goes; the untraced reading
  // has no such step in its loops.
  template <bool kTraced>
  void ReadTable(BinaryReader& br, std::size_t count, std::int32_t fileTableOffset,
                 TableTrace* trace);
};

}  // namespace Quorvel

#endif  // QUORVEL_MAP_MAP_OBJECT_INFO_HPP_
