#include "quorvel/map/map_object_info.hpp"

#include <new>

#include "quorvel/io/internal/errors.hpp"
#include "quorvel/io/internal/utf8.hpp"

namespace Quorvel {

namespace {
// The least a tag entry takes in the file: four one-byte characters and three words.
constexpr std::int64_t kEntryBytes = 16;
constexpr std::size_t kClassChars = 4;
}  // namespace

MapObjectInfo::MapObjectInfo(BinaryReader& br, std::int32_t tagsOffset, std::int32_t metaCount,
                             std::int32_t /*secondaryMagic*/, std::int32_t fileTableOffset) {
  Stream& stream = br.BaseStream();
  stream.SetPosition(tagsOffset);
  try {
    CreateArrays(stream, tagsOffset, metaCount);
    ReadTable(br, fileTableOffset);
  } catch (const std::bad_alloc&) {
    internal::ThrowArrayCreation(stream, tagsOffset, metaCount, "out of memory");
  }
}

void MapObjectInfo::CreateArrays(Stream& stream, std::int32_t tagsOffset, std::int32_t metaCount) {
  if (metaCount < 0)
    internal::ThrowArrayCreation(stream, tagsOffset, metaCount, "the count is negative");
  // The count comes from the file: allocate only for entries the file has room for, so that
  // a damaged count fails as the reading would, not by exhausting memory first.
  std::int64_t length = stream.Length();
  std::int64_t remaining = tagsOffset < length ? length - tagsOffset : 0;
  std::int64_t entriesThatFit = remaining / kEntryBytes;
  if (metaCount > entriesThatFit) {
    internal::ThrowTagTableTooLong(stream, tagsOffset, metaCount, entriesThatFit);
  }
  auto count = static_cast<std::size_t>(metaCount);
  Identifier.assign(count, 0);
  Offset.assign(count, 0);
  Size.assign(count, 0);
  Class.assign(count, std::string());
  Name.assign(count, std::string());
}

void MapObjectInfo::ReadTable(BinaryReader& br, std::int32_t fileTableOffset) {
  std::size_t count = Identifier.size();
  for (std::size_t i = 0; i < count; ++i) {
    char32_t code[kClassChars];
    // Fewer than four characters only at the end of the file; the next read then fails.
    std::size_t length = br.ReadChars(code, kClassChars);
    Class[i] = ReverseString(std::u32string_view(code, length));
    Identifier[i] = br.ReadInt32();
    Offset[i] = br.ReadInt32();
    Size[i] = br.ReadInt32();
  }

  br.BaseStream().SetPosition(fileTableOffset);
  for (std::size_t j = 0; j < count; ++j) Name[j] = br.ReadNulTerminatedString();
}

std::string MapObjectInfo::ReverseString(std::u32string_view chars) const {
  std::string reversed;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) internal::AppendUtf8(reversed, *it);
  return reversed;
}

}  // namespace Quorvel
