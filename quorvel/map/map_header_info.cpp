/*
 * Fills the header record from runs of consecutive words, each run begun by an absolute seek, so
 * the reader's earlier position doesn't matter; within a run only the order of the reads ties a
 * field to its offset.
 */
#include "quorvel/map/map_header_info.hpp"

#include "quorvel/map/format.hpp"

namespace Quorvel {

using MapFormat::kCrazySizeOffset;
using MapFormat::kFileCountOffset;
using MapFormat::kFileSizeOffset;
using MapFormat::kIndexOffsetOffset;

MapHeaderInfo::MapHeaderInfo(BinaryReader& br) {
  Stream& stream = br.BaseStream();

  stream.SetPosition(kFileSizeOffset);
  FileSize = br.ReadInt32();

  stream.SetPosition(kIndexOffsetOffset);
  IndexOffset = br.ReadInt32();
  MetaStart = br.ReadInt32();
  MetaSize = br.ReadInt32();
  CombinedSize = br.ReadInt32();

  stream.SetPosition(kCrazySizeOffset);
  CrazySize = br.ReadInt32();
  CrazyOffset = br.ReadInt32();
  // The word at 0x15C is not part of the header's values.
  stream.SetPosition(stream.Position() + 4);
  // Two words read and one skipped put the stream at 0x154 + 12 = 0x160.
  ScriptReferenceOffset = br.ReadInt32();
  ScriptCount = br.ReadInt32();
  ScriptReferenceSize = br.ReadInt32();
  ScriptReferenceIndex = br.ReadInt32();
  ScriptReferenceStrings = br.ReadInt32();

  // Five words from 0x2C0 end at 704 + 20 = 724, the header's full length.
  stream.SetPosition(kFileCountOffset);
  FileCount = br.ReadInt32();
  FileTableOffset = br.ReadInt32();
  FileTableSize = br.ReadInt32();
  FileIndex = br.ReadInt32();
  Signature = br.ReadInt32();
}

}  // namespace Quorvel
