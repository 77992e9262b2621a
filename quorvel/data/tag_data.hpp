#ifndef QUORVEL_DATA_TAG_DATA_HPP_
#define QUORVEL_DATA_TAG_DATA_HPP_

/// \file
/// \brief Where a tag's data lies, and reading it from a MapFile.
///
/// Every function checks the tag number first and throws TagNumberError, naming the number
/// and the table's count, for one past the table. Threads: each may be called from any number
/// of threads at once on one MapFile.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorvel/data/map_file.hpp"
#include "quorvel/error.hpp"
#include "quorvel/export.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

/// Where tag `number`'s data lies: Size bytes at its FileOffset, the stored offset less the
/// secondary magic (32-bit arithmetic that wraps around, then widened).
/// Throws TagNumberError.
QUORVEL_API std::int64_t FileOffsetOf(const Map& map, std::size_t number);

/// Whether tag `number`'s data lies within a file of `fileLength` bytes: Size >= 0,
/// FileOffset >= 0 and FileOffset + Size <= fileLength, compared so that nothing overflows.
/// Throws TagNumberError.
QUORVEL_API bool DataWithinFile(const Map& map, std::size_t number, std::int64_t fileLength);

/// The most bytes ReadTagData() hands on at once, so that memory stays small whatever a tag's
/// size.
inline constexpr std::size_t kDataChunkBytes = 1 << 20;

/// Reads tag `number`'s data from `file`, handing it to `take` in chunks of at most
/// kDataChunkBytes, in order. The file is checked for change once, before the first chunk.
/// Throws TagNumberError; MapChangedError and DataNotWithinFileError before any chunk;
/// EndOfStreamError when the file was cut meanwhile; ReadError when the system fails a read;
/// and what `take` throws.
QUORVEL_API void ReadTagData(const MapFile& file, std::size_t number,
                             const std::function<void(const std::uint8_t*, std::size_t)>& take);

/// The whole of tag `number`'s data, for a caller that wants it in memory; throws as above.
QUORVEL_API std::vector<std::uint8_t> ReadTagData(const MapFile& file, std::size_t number);

/// Copies tag `number`'s data from `offsetInTag` bytes into it on, at most `count` bytes, into
/// `buffer`; returns how many were copied, fewer than `count` only where the tag's data ends
/// (0 at its end). Throws TagNumberError; ArgumentError when `offsetInTag` is negative or past
/// the tag's Size; then as ReadTagData().
QUORVEL_API std::size_t ReadTagDataInto(const MapFile& file, std::size_t number,
                                        std::int64_t offsetInTag, std::uint8_t* buffer,
                                        std::size_t count);

/// Why tag `number`'s data is not within a file of `fileLength` bytes: "tag 3 (C:\x): data at
/// 0x00005120, 2147483632 bytes, is not within the file (76896 bytes)". Throws TagNumberError.
QUORVEL_API std::string NotWithinFileText(const Map& map, std::size_t number,
                                          std::int64_t fileLength);

/// The DataNotWithinFileError for it, its message that text after the map's path.
/// Throws TagNumberError.
QUORVEL_API DataNotWithinFileError NotWithinFile(const Map& map, std::size_t number,
                                                 std::int64_t fileLength);

/// Throws the TagNumberError for `number`, a number past `map`'s table.
[[noreturn]] QUORVEL_API void ThrowTagNumberError(const Map& map, std::size_t number);

/// Throws TagNumberError unless `number` is a tag of `map`. Inline: it is made for every tag
/// a table walk touches.
inline void CheckTagNumber(const Map& map, std::size_t number) {
  if (number >= map.Objects.Size.size()) ThrowTagNumberError(map, number);
}

}  // namespace Quorvel

#endif  // QUORVEL_DATA_TAG_DATA_HPP_
