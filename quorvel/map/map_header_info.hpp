#ifndef QUORVEL_MAP_MAP_HEADER_INFO_HPP_
#define QUORVEL_MAP_MAP_HEADER_INFO_HPP_

#include <cstdint>

#include "quorvel/export.hpp"
#include "quorvel/io/binary_reader.hpp"

namespace Quorvel {

// The map file's header: seventeen little-endian int32 words at fixed offsets in bytes 0-723.
//
//   offset  field                    offset  field
//   0x008   FileSize                 0x164   ScriptCount
//   0x010   IndexOffset              0x168   ScriptReferenceSize
//   0x014   MetaStart                0x16C   ScriptReferenceIndex
//   0x018   MetaSize                 0x170   ScriptReferenceStrings
//   0x01C   CombinedSize             0x2C0   FileCount
//   0x154   CrazySize                0x2C4   FileTableOffset
//   0x158   CrazyOffset              0x2C8   FileTableSize
//   0x160   ScriptReferenceOffset    0x2CC   FileIndex
//                                    0x2D0   Signature
//
// Bytes 0-7, 12-15, 32-339, 348-351 and 372-703 are not read. Every value is kept as stored;
// only IndexOffset, MetaStart and FileTableOffset are used to find the rest of the table of
// contents.
class QUORVEL_API MapHeaderInfo {
 public:
  // Reads the header wherever the reader stands; leaves it at offset 724. Throws
  // EndOfStreamError for a file shorter than 724 bytes, and what the stream throws.
  explicit MapHeaderInfo(BinaryReader& br);

  std::int32_t FileSize;
  std::int32_t IndexOffset;
  std::int32_t MetaStart;
  std::int32_t MetaSize;
  std::int32_t CombinedSize;
  std::int32_t CrazySize;
  std::int32_t CrazyOffset;
  std::int32_t ScriptReferenceOffset;
  std::int32_t ScriptCount;
  std::int32_t ScriptReferenceSize;
  std::int32_t ScriptReferenceIndex;
  std::int32_t ScriptReferenceStrings;
  std::int32_t FileCount;
  std::int32_t FileTableOffset;
  std::int32_t FileTableSize;
  std::int32_t FileIndex;
  std::int32_t Signature;
};

}  // namespace Quorvel

#endif  // QUORVEL_MAP_MAP_HEADER_INFO_HPP_
