#include "quorvel/map/map_header_info.hpp"

namespace Quorvel {

namespace {
constexpr std::int64_t kFileSizeOffset = 0x8;
constexpr std::int64_t kIndexOffsetOffset = 0x10;
constexpr std::int64_t kCrazySizeOffset = 0x154;
constexpr std::int64_t kFileCountOffset = 0x2C0;
}  // namespace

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
  ScriptReferenceOffset = br.ReadInt32();
  ScriptCount = br.ReadInt32();
  ScriptReferenceSize = br.ReadInt32();
  ScriptReferenceIndex = br.ReadInt32();
  ScriptReferenceStrings = br.ReadInt32();

  stream.SetPosition(kFileCountOffset);
  FileCount = br.ReadInt32();
  FileTableOffset = br.ReadInt32();
  FileTableSize = br.ReadInt32();
  FileIndex = br.ReadInt32();
  Signature = br.ReadInt32();
}

}  // namespace Quorvel
