#ifndef QUORVEL_DATA_TAG_DATA_HPP_
#define QUORVEL_DATA_TAG_DATA_HPP_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorvel/error.hpp"
#include "quorvel/io/stream.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

// Where a tag's data lies: Size bytes at its FileOffset, the stored offset less the secondary
// magic (32-bit arithmetic that wraps around).
std::int32_t FileOffsetOf(const Map& map, std::size_t number);

// Whether tag `number`'s data lies within a file of `fileLength` bytes: Size >= 0,
// FileOffset >= 0 and FileOffset + Size <= fileLength, compared so that nothing overflows.
bool DataWithinFile(const Map& map, std::size_t number, std::int64_t fileLength);

// The most bytes ReadTagData() hands on at once, so that memory stays small whatever a tag's
// size.
inline constexpr std::size_t kDataChunkBytes = 1 << 20;

// Reads tag `number`'s data from `stream`, the map's own bytes, handing it to `take` in
// chunks of at most kDataChunkBytes, in order. The stream's Position() is left as it is.
// Throws DataNotWithinFileError, before any chunk, when the data is not within the stream;
// EndOfStreamError when the file was cut meanwhile; and what the stream throws (ReadError).
void ReadTagData(Stream& stream, const Map& map, std::size_t number,
                 const std::function<void(const std::uint8_t*, std::size_t)>& take);

// The whole of tag `number`'s data, for a caller that wants it in memory; throws as above.
std::vector<std::uint8_t> ReadTagData(Stream& stream, const Map& map, std::size_t number);

// Why tag `number`'s data is not within a file of `fileLength` bytes: "tag 3 (C:\x): data at
// 0x00005120, 2147483632 bytes, is not within the file (76896 bytes)".
std::string NotWithinFileText(const Map& map, std::size_t number, std::int64_t fileLength);

// The DataNotWithinFileError for it, its message that text after the map's path.
DataNotWithinFileError NotWithinFile(const Map& map, std::size_t number, std::int64_t fileLength);

}  // namespace Quorvel

#endif  // QUORVEL_DATA_TAG_DATA_HPP_
