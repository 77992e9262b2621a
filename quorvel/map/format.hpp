#ifndef QUORVEL_MAP_FORMAT_HPP_
#define QUORVEL_MAP_FORMAT_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quorvel {
/// The numbers of the map format, each defined here once: the fixed offsets of the header's
/// fields, the sizes of the structures, and how a tag's stored offset becomes a file offset.
/// Constants and functions of them alone: nothing throws, and all of it may be used from any
/// thread.
namespace MapFormat {

/// The header: the words the library reads lie between kFileSizeOffset and the end of
/// Signature, the last byte of the header at kHeaderBytes - 1.
inline constexpr std::int64_t kHeaderBytes = 724;
/// Where the header's FileSize lies.
inline constexpr std::int64_t kFileSizeOffset = 0x8;
/// Where IndexOffset lies; then MetaStart, MetaSize, CombinedSize.
inline constexpr std::int64_t kIndexOffsetOffset = 0x10;
/// Where MetaStart lies.
inline constexpr std::int64_t kMetaStartOffset = 0x14;
/// Where MetaSize lies.
inline constexpr std::int64_t kMetaSizeOffset = 0x18;
/// Where CrazySize lies; then CrazyOffset, a word skipped, ...
inline constexpr std::int64_t kCrazySizeOffset = 0x154;
/// Where FileCount lies; then FileTableOffset, ..., Signature.
inline constexpr std::int64_t kFileCountOffset = 0x2C0;
/// Where FileTableOffset lies.
inline constexpr std::int64_t kFileTableOffsetOffset = 0x2C4;
/// Where FileTableSize lies.
inline constexpr std::int64_t kFileTableSizeOffset = 0x2C8;

/// The index header: seven words from IndexOffset, the sixth not read.
inline constexpr std::int64_t kIndexHeaderBytes = 28;
/// ConstantMagic is the stored location of the byte this far past the index header's start.
inline constexpr std::int32_t kConstantMagicBase = 32;

/// A tag entry: a class code of four characters (one byte each when ASCII), then Identifier,
/// Offset and Size.
inline constexpr std::int64_t kEntryBytes = 16;
/// The characters of a class code.
inline constexpr std::size_t kClassChars = 4;
/// Within an entry, the distance of the stored offset from the entry's start.
inline constexpr std::int32_t kEntryOffsetField = 8;

/// Where a tag's data lies in the file: its stored offset less the secondary magic, in 32-bit
/// two's-complement arithmetic that wraps around, as every value of the format does.
inline std::int32_t FileOffsetOf(std::int32_t storedOffset, std::int32_t secondaryMagic) noexcept {
  std::uint32_t bits =
      static_cast<std::uint32_t>(storedOffset) - static_cast<std::uint32_t>(secondaryMagic);
  std::int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace MapFormat
}  // namespace Quorvel

#endif  // QUORVEL_MAP_FORMAT_HPP_
