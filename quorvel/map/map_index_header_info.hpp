#ifndef QUORVEL_MAP_MAP_INDEX_HEADER_INFO_HPP_
#define QUORVEL_MAP_MAP_INDEX_HEADER_INFO_HPP_

#include <cstdint>

#include "quorvel/export.hpp"
#include "quorvel/io/binary_reader.hpp"

namespace Quorvel {

/// The index header, at the header's IndexOffset: little-endian int32 words.
///
///   +0   ConstantMagic   the stored location of file offset IndexOffset + 32
///   +4   TagClassCount
///   +8   TagsOffset      stored location of the tag table; kept as a file offset
///   +12  ScenarioID
///   +16  TagIDStart
///   +20  (not read)
///   +24  MetaCount       the number of tags
///
/// Locations stored in the index region differ from file offsets by the primary magic,
/// ConstantMagic - (IndexOffset + 32). The secondary magic relates the tags' stored offsets to
/// the file: the first tag's stored Offset (the word at TagsOffset + 8) minus
/// IndexOffset + MetaStart. Both are computed with 32-bit wrap-around.
///
/// Once constructed, a record is plain data: any number of threads may read it at once; one that
/// is changed must not be read meanwhile. Its constructor uses the reader it is given, which no
/// other thread may use at the same time.
class QUORVEL_API MapIndexHeaderInfo {
 public:
  /// Reads the index header at `indexOffset` and the first tag's stored offset, wherever the
  /// reader stands; leaves it at TagsOffset + 12. `primaryMagic` and `secondaryMagic` receive
  /// the two magic values; what they hold on entry is never read.
  ///
  /// Throws OutOfRangeError when indexOffset or TagsOffset + 8 is negative, EndOfStreamError
  /// when a word lies past the end, and what the stream throws.
  MapIndexHeaderInfo(BinaryReader& br, std::int32_t& primaryMagic, std::int32_t& secondaryMagic,
                     std::int32_t indexOffset, std::int32_t metaStart);

  /// The word at +0: the stored location of file offset IndexOffset + 32.
  std::int32_t ConstantMagic;
  /// The word at +4.
  std::int32_t TagClassCount;
  /// The word at +8: the stored location of the tag table, kept as a file offset.
  std::int32_t TagsOffset;
  /// The word at +12.
  std::int32_t ScenarioID;
  /// The word at +16.
  std::int32_t TagIDStart;
  /// The word at +24: the number of tags.
  std::int32_t MetaCount;
};

}  // namespace Quorvel

#endif  // QUORVEL_MAP_MAP_INDEX_HEADER_INFO_HPP_
