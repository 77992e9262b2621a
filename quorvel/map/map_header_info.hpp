#ifndef QUORVEL_MAP_MAP_HEADER_INFO_HPP_
#define QUORVEL_MAP_MAP_HEADER_INFO_HPP_

#include <cstdint>

#include "quorvel/export.hpp"
#include "quorvel/io/binary_reader.hpp"

namespace Quorvel {

/// The map file's header: seventeen little-endian int32 words at fixed offsets in bytes 0-723.
///
///   offset  field                    offset  field
///   0x008   FileSize                 0x164   ScriptCount
///   0x010   IndexOffset              0x168   ScriptReferenceSize
///   0x014   MetaStart                0x16C   ScriptReferenceIndex
///   0x018   MetaSize                 0x170   ScriptReferenceStrings
///   0x01C   CombinedSize             0x2C0   FileCount
///   0x154   CrazySize                0x2C4   FileTableOffset
///   0x158   CrazyOffset              0x2C8   FileTableSize
///   0x160   ScriptReferenceOffset    0x2CC   FileIndex
///                                    0x2D0   Signature
///
/// Bytes 0-7, 12-15, 32-339, 348-351 and 372-703 are not read. Every value is kept as stored;
/// only IndexOffset, MetaStart and FileTableOffset are used to find the rest of the table of
/// contents.
///
/// Once constructed, a record is plain data: any number of threads may read it at once; one that
/// is changed must not be read meanwhile. Its constructor uses the reader it is given, which no
/// other thread may use at the same time.
class QUORVEL_API MapHeaderInfo {
 public:
  /// Reads the header wherever the reader stands; leaves it at offset 724. Throws
  /// EndOfStreamError for a file shorter than 724 bytes, and what the stream throws.
  explicit MapHeaderInfo(BinaryReader& br);

  /// The word at 0x008, the file size the header states.
  std::int32_t FileSize;
  /// The word at 0x010, where the index header starts.
  std::int32_t IndexOffset;
  /// The word at 0x014; IndexOffset + MetaStart is where the first tag's data lies.
  std::int32_t MetaStart;
  /// The word at 0x018.
  std::int32_t MetaSize;
  /// The word at 0x01C.
  std::int32_t CombinedSize;
  /// The word at 0x154.
  std::int32_t CrazySize;
  /// The word at 0x158.
  std::int32_t CrazyOffset;
  /// The word at 0x160.
  std::int32_t ScriptReferenceOffset;
  /// The word at 0x164.
  std::int32_t ScriptCount;
  /// The word at 0x168.
  std::int32_t ScriptReferenceSize;
  /// The word at 0x16C.
  std::int32_t ScriptReferenceIndex;
  /// The word at 0x170.
  std::int32_t ScriptReferenceStrings;
  /// The word at 0x2C0.
  std::int32_t FileCount;
  /// The word at 0x2C4, where the tags' names start.
  std::int32_t FileTableOffset;
  /// The word at 0x2C8.
  std::int32_t FileTableSize;
  /// The word at 0x2CC.
  std::int32_t FileIndex;
  /// The word at 0x2D0.
  std::int32_t Signature;
};

}  // namespace Quorvel

#endif  // QUORVEL_MAP_MAP_HEADER_INFO_HPP_
