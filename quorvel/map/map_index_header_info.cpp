#include "quorvel/map/map_index_header_info.hpp"

#include "quorvel/map/format.hpp"
#include "quorvel/map/internal/wrapping.hpp"

namespace Quorvel {

using internal::WrappingAdd;
using internal::WrappingSub;

using MapFormat::kConstantMagicBase;
using MapFormat::kEntryOffsetField;

MapIndexHeaderInfo::MapIndexHeaderInfo(BinaryReader& br, std::int32_t& primaryMagic,
                                       std::int32_t& secondaryMagic, std::int32_t indexOffset,
                                       std::int32_t metaStart) {
  Stream& stream = br.BaseStream();

  stream.SetPosition(indexOffset);
  ConstantMagic = br.ReadInt32();
  primaryMagic = WrappingSub(ConstantMagic, WrappingAdd(indexOffset, kConstantMagicBase));
  TagClassCount = br.ReadInt32();
  TagsOffset = WrappingSub(br.ReadInt32(), primaryMagic);
  ScenarioID = br.ReadInt32();
  TagIDStart = br.ReadInt32();
  // The word at +20 is not part of the index header's values.
  stream.SetPosition(stream.Position() + 4);
  MetaCount = br.ReadInt32();

  // Read even when there are no tags: the secondary magic is always worked out.
  stream.SetPosition(WrappingAdd(TagsOffset, kEntryOffsetField));
  std::int32_t firstTagOffset = br.ReadInt32();
  secondaryMagic = WrappingSub(firstTagOffset, WrappingAdd(indexOffset, metaStart));
}

}  // namespace Quorvel
