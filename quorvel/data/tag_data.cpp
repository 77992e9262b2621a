#include "quorvel/data/tag_data.hpp"

#include <algorithm>
#include <cstdio>

#include "quorvel/error.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

std::int32_t FileOffsetOf(const Map& map, std::size_t number) {
  return MapFormat::FileOffsetOf(map.Objects.Offset[number], map.SecondaryMagic);
}

bool DataWithinFile(const Map& map, std::size_t number, std::int64_t fileLength) {
  std::int64_t offset = FileOffsetOf(map, number);
  std::int64_t size = map.Objects.Size[number];
  return offset >= 0 && size >= 0 && offset <= fileLength && size <= fileLength - offset;
}

std::string NotWithinFileText(const Map& map, std::size_t number, std::int64_t fileLength) {
  char at[16];
  std::snprintf(at, sizeof at, "0x%08X", static_cast<unsigned>(FileOffsetOf(map, number)));
  return TagLabel(number, map.Objects.Name[number]) + ": data at " + at + ", " +
         std::to_string(map.Objects.Size[number]) + " bytes, is not within the file (" +
         std::to_string(fileLength) + " bytes)";
}

DataNotWithinFileError NotWithinFile(const Map& map, std::size_t number, std::int64_t fileLength) {
  return DataNotWithinFileError(
      VisibleText(map.FilePath) + ": " + NotWithinFileText(map, number, fileLength), map.FilePath,
      FileOffsetOf(map, number), number);
}

void ReadTagData(Stream& stream, const Map& map, std::size_t number,
                 const std::function<void(const std::uint8_t*, std::size_t)>& take) {
  std::int64_t length = stream.Length();
  if (!DataWithinFile(map, number, length)) throw NotWithinFile(map, number, length);
  std::int64_t offset = FileOffsetOf(map, number);
  auto remaining = static_cast<std::uint64_t>(map.Objects.Size[number]);
  std::vector<std::uint8_t> chunk(
      static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kDataChunkBytes)));
  while (remaining > 0) {
    auto count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kDataChunkBytes));
    stream.ReadAt(offset, chunk.data(), count);
    take(chunk.data(), count);
    offset += static_cast<std::int64_t>(count);
    remaining -= count;
  }
}

std::vector<std::uint8_t> ReadTagData(Stream& stream, const Map& map, std::size_t number) {
  std::int64_t length = stream.Length();
  if (!DataWithinFile(map, number, length)) throw NotWithinFile(map, number, length);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(map.Objects.Size[number]));
  stream.ReadAt(FileOffsetOf(map, number), bytes.data(), bytes.size());
  return bytes;
}

}  // namespace Quorvel
