#include "quorvel/map/map_object_info.hpp"

#include <algorithm>
#include <new>

#include "quorvel/io/internal/errors.hpp"
#include "quorvel/io/internal/utf8.hpp"
#include "quorvel/io/little_endian.hpp"
#include "quorvel/map/format.hpp"

namespace Quorvel {

namespace {
// The least a tag entry takes in the file: four one-byte characters and three words.
constexpr auto kEntryBytes = static_cast<std::size_t>(MapFormat::kEntryBytes);
constexpr std::size_t kClassChars = MapFormat::kClassChars;
constexpr std::int64_t kNameBytesGuess = 64;
}  // namespace

MapObjectInfo::MapObjectInfo(BinaryReader& br, std::int32_t tagsOffset, std::int32_t metaCount,
                             std::int32_t /*secondaryMagic*/, std::int32_t fileTableOffset) {
  Read(br, tagsOffset, metaCount, fileTableOffset, nullptr);
}

MapObjectInfo::MapObjectInfo(BinaryReader& br, std::int32_t tagsOffset, std::int32_t metaCount,
                             std::int32_t /*secondaryMagic*/, std::int32_t fileTableOffset,
                             TableTrace& trace) {
  Read(br, tagsOffset, metaCount, fileTableOffset, &trace);
}

void MapObjectInfo::Read(BinaryReader& br, std::int32_t tagsOffset, std::int32_t metaCount,
                         std::int32_t fileTableOffset, TableTrace* trace) {
  Stream& stream = br.BaseStream();
  stream.SetPosition(tagsOffset);
  try {
    CreateArrays(stream, tagsOffset, metaCount, fileTableOffset);
    auto count = static_cast<std::size_t>(metaCount);
    if (trace != nullptr) {
      trace->EntryOffsets.reserve(count);
      trace->NameOffsets.reserve(count);
      ReadTable<true>(br, count, fileTableOffset, trace);
    } else {
      ReadTable<false>(br, count, fileTableOffset, nullptr);
    }
  } catch (const std::bad_alloc&) {
    internal::ThrowArrayCreation(stream, tagsOffset, metaCount, "out of memory");
  }
}

void MapObjectInfo::CreateArrays(Stream& stream, std::int32_t tagsOffset, std::int32_t metaCount,
                                 std::int32_t fileTableOffset) {
  if (metaCount < 0)
    internal::ThrowArrayCreation(stream, tagsOffset, metaCount, "the count is negative");
  // The count comes from the file: allocate only for entries the file has room for, so that
  // a damaged count fails as the reading would, not by exhausting memory first.
  std::int64_t length = stream.Length();
  std::int64_t remaining = tagsOffset < length ? length - tagsOffset : 0;
  std::int64_t entriesThatFit = remaining / static_cast<std::int64_t>(kEntryBytes);
  if (metaCount > entriesThatFit) {
    internal::ThrowTagTableTooLong(stream, tagsOffset, metaCount, entriesThatFit);
  }
  // All the memory the arrays need is taken here, before any entry is read; they are then
  // filled to exactly metaCount entries each.
  auto count = static_cast<std::size_t>(metaCount);
  Identifier.reserve(count);
  Offset.reserve(count);
  Size.reserve(count);
  Class.reserve(count, count * kClassChars);
  // The names' bytes: all the file holds from the first name (what ASCII names take at
  // most), up to a generous guess an average name; past it the buffer grows.
  std::int64_t namesRoom =
      fileTableOffset >= 0 && fileTableOffset < length ? length - fileTableOffset : 0;
  Name.reserve(count, static_cast<std::size_t>(std::min<std::int64_t>(
                          namesRoom, static_cast<std::int64_t>(count) * kNameBytesGuess)));
}

template <bool kTraced>
void MapObjectInfo::ReadTable(BinaryReader& br, std::size_t count, std::int32_t fileTableOffset,
                              TableTrace* trace) {
  Stream& stream = br.BaseStream();
  for (std::size_t i = 0; i < count; ++i) {
    if constexpr (kTraced) trace->EntryOffsets.push_back(stream.Position());
    ByteSpan entry = stream.Peek(kEntryBytes);
    if (entry.Size >= kEntryBytes && internal::IsAscii(entry.Data, kClassChars)) {
      // The usual entry: an ASCII code, one byte a character, read straight from the window.
      const std::uint8_t* b = entry.Data;
      const char code[kClassChars] = {static_cast<char>(b[3]), static_cast<char>(b[2]),
                                      static_cast<char>(b[1]), static_cast<char>(b[0])};
      Class.push_back(std::string_view(code, kClassChars));
      Identifier.push_back(LittleEndianInt32(b + 4));
      Offset.push_back(LittleEndianInt32(b + 8));
      Size.push_back(LittleEndianInt32(b + 12));
      stream.Skip(kEntryBytes);
      continue;
    }
    char32_t code[kClassChars];
    // Fewer than four characters only at the end of the file; the next read then fails.
    std::size_t length = br.ReadChars(code, kClassChars);
    Class.push_back(ReverseString(std::u32string_view(code, length)));
    Identifier.push_back(br.ReadInt32());
    Offset.push_back(br.ReadInt32());
    Size.push_back(br.ReadInt32());
  }

  if constexpr (kTraced) trace->EntriesEnd = stream.Position();

  stream.SetPosition(fileTableOffset);
  for (std::size_t j = 0; j < count; ++j) {
    if constexpr (kTraced) trace->NameOffsets.push_back(stream.Position());
    const std::size_t before = Name.chars_.size();
    br.AppendNulTerminatedString(Name.chars_);
    Name.Appended(Name.chars_.size() - before);
  }
  if constexpr (kTraced) trace->NamesEnd = stream.Position();
}

std::string MapObjectInfo::ReverseString(std::u32string_view chars) const {
  std::string reversed;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) internal::AppendUtf8(reversed, *it);
  return reversed;
}

}  // namespace Quorvel
