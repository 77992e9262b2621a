/*
 * Finds where a tag's data lies from the table of contents and reads it whole, in chunks or in
 * part. The three readers share one gate, which checks the tag number, then that the file is
 * unchanged, then that the data fits; after it they read without repeating the change check. The
 * helpers in the unnamed namespace index the table directly, so a number must be checked before it
 * reaches them.
 */
#include "quorvel/data/tag_data.hpp"

#include <algorithm>
#include <cstdio>

#include "quorvel/data/internal/map_file_access.hpp"
#include "quorvel/error.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

std::int64_t OffsetOf(const Map& map, std::size_t number) {
  return MapFormat::FileOffsetOf(map.Objects.Offset[number], map.SecondaryMagic);
}

bool Within(const Map& map, std::size_t number, std::int64_t fileLength) {
  std::int64_t offset = OffsetOf(map, number);
  std::int64_t size = map.Objects.Size[number];
  // The order matters: the subtraction runs only once offset is known to lie in 0..fileLength, so
  // it cannot overflow. In a file of 100 bytes, offset 90 passes with size 10 and fails with size
  // 11; offset 100 passes with size 0.
  return offset >= 0 && size >= 0 && offset <= fileLength && size <= fileLength - offset;
}

// The checks every data read makes once: the number, the file unchanged, the data within it.
void CheckReadable(const MapFile& file, std::size_t number) {
  const Map& map = file.Contents();
  CheckTagNumber(map, number);
  // Comes before the bounds test because Length() is the length recorded when the table was read,
  // which describes the file only while it is unchanged.
  file.CheckUnchanged();
  if (!Within(map, number, file.Length())) throw NotWithinFile(map, number, file.Length());
}

}  // namespace

void ThrowTagNumberError(const Map& map, std::size_t number) {
  throw TagNumberError(number, map.Objects.Size.size(), map.FilePath);
}

std::int64_t FileOffsetOf(const Map& map, std::size_t number) {
  CheckTagNumber(map, number);
  return OffsetOf(map, number);
}

bool DataWithinFile(const Map& map, std::size_t number, std::int64_t fileLength) {
  CheckTagNumber(map, number);
  return Within(map, number, fileLength);
}

std::string NotWithinFileText(const Map& map, std::size_t number, std::int64_t fileLength) {
  CheckTagNumber(map, number);
  char at[16];
  // The cast prints a negative offset as its 32-bit pattern, so -16 shows as 0xFFFFFFF0.
  std::snprintf(at, sizeof at, "0x%08X", static_cast<unsigned>(OffsetOf(map, number)));
  return TagLabel(number, map.Objects.Name[number]) + ": data at " + at + ", " +
         std::to_string(map.Objects.Size[number]) + " bytes, is not within the file (" +
         std::to_string(fileLength) + " bytes)";
}

DataNotWithinFileError NotWithinFile(const Map& map, std::size_t number, std::int64_t fileLength) {
  // Before the arguments below, which are made in no set order.
  CheckTagNumber(map, number);
  return DataNotWithinFileError(
      VisibleText(map.FilePath) + ": " + NotWithinFileText(map, number, fileLength), map.FilePath,
      OffsetOf(map, number), number);
}

void ReadTagData(const MapFile& file, std::size_t number,
                 const std::function<void(const std::uint8_t*, std::size_t)>& take) {
  CheckReadable(file, number);
  const Map& map = file.Contents();
  std::int64_t offset = OffsetOf(map, number);
  auto remaining = static_cast<std::uint64_t>(map.Objects.Size[number]);
  // One buffer serves every chunk, so take must copy what it wants to keep. A tag of 2500000 bytes
  // arrives as 1048576, 1048576 and 402848; an empty tag never calls take.
  std::vector<std::uint8_t> chunk(
      static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kDataChunkBytes)));
  while (remaining > 0) {
    auto count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kDataChunkBytes));
    internal::MapFileAccess::ReadUnchecked(file, offset, chunk.data(), count);
    take(chunk.data(), count);
    offset += static_cast<std::int64_t>(count);
    remaining -= count;
  }
}

std::vector<std::uint8_t> ReadTagData(const MapFile& file, std::size_t number) {
  CheckReadable(file, number);
  const Map& map = file.Contents();
  // CheckReadable has ruled out a negative Size, which this cast would turn into a huge count.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(map.Objects.Size[number]));
  internal::MapFileAccess::ReadUnchecked(file, OffsetOf(map, number), bytes.data(), bytes.size());
  return bytes;
}

std::size_t ReadTagDataInto(const MapFile& file, std::size_t number, std::int64_t offsetInTag,
                            std::uint8_t* buffer, std::size_t count) {
  const Map& map = file.Contents();
  CheckTagNumber(map, number);
  std::int64_t size = map.Objects.Size[number];
  // A negative Size passes here so that CheckReadable reports it as data not within the file.
  if (offsetInTag < 0 || (size >= 0 && offsetInTag > size)) {
    throw ArgumentError(VisibleText(map.FilePath) + ": " +
                        TagLabel(number, map.Objects.Name[number]) + ": no byte " +
                        std::to_string(offsetInTag) + " in its data of " + std::to_string(size) +
                        " bytes");
  }
  CheckReadable(file, number);
  // With size 10, offsetInTag 7 and count 8, this gives 3.
  auto copied = static_cast<std::size_t>(
      std::min<std::uint64_t>(count, static_cast<std::uint64_t>(size - offsetInTag)));
  if (copied > 0) {
    internal::MapFileAccess::ReadUnchecked(file, OffsetOf(map, number) + offsetInTag, buffer,
                                           copied);
  }
  return copied;
}

}  // namespace Quorvel
