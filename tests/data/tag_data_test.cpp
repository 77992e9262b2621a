// Where a tag's data lies and reading it: the bounds of the file on both sides, chunks of a
// large tag, positioned reads of the stream, and a map opened once for table and data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tag_data.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/map/format.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A map of one tag of `size` bytes, numbered bytes, and the file cut to `length`.
struct OneTag {
  testing::BuiltMap Built;
  std::int64_t DataStart;
};

OneTag MakeOneTag(std::int32_t size) {
  testing::MapBuilder builder;
  builder.AddTag({"bitm", 1, size, "ui\\b"});
  OneTag map{builder.Build(), 0};
  map.DataStart = map.Built.TagOffsets[0] - map.Built.SecondaryMagic;
  map.Built.FileBytes.resize(static_cast<std::size_t>(map.Built.FileSize));
  for (std::int64_t i = 0; i < size; ++i) {
    map.Built.FileBytes[static_cast<std::size_t>(map.DataStart + i)] =
        static_cast<std::uint8_t>(i * 7 + 1);
  }
  return map;
}

Map Read(Stream& stream) {
  BinaryReader br(stream);
  return Map("one.map", br);
}

TEST(TagDataTest, DataWithinTheFileOnBothSidesOfEachBound) {
  OneTag one = MakeOneTag(100);
  MemoryStream stream(one.Built.FileBytes, "one.map");
  Map map = Read(stream);
  std::int64_t end = one.DataStart + 100;
  EXPECT_EQ(FileOffsetOf(map, 0), one.DataStart);
  EXPECT_TRUE(DataWithinFile(map, 0, end));
  EXPECT_FALSE(DataWithinFile(map, 0, end - 1));

  struct Case {
    std::int32_t FileOffset;
    std::int32_t Size;
    bool Within;
  };
  const std::vector<Case> kCases = {
      {0, 0, true},
      {0, 10, true},
      {-1, 1, false},
      {10, -1, false},
      {static_cast<std::int32_t>(end), 0, true},
      {static_cast<std::int32_t>(end), 1, false},
      {0x7FFFFFFF, 0x7FFFFFFF, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.FileOffset) + " " + std::to_string(c.Size));
    map.Objects.Offset[0] = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(c.FileOffset) + static_cast<std::uint32_t>(map.SecondaryMagic));
    map.Objects.Size[0] = c.Size;
    EXPECT_EQ(DataWithinFile(map, 0, end), c.Within);
  }
  // The stored offset less the secondary magic, wrapping around.
  map.Objects.Offset[0] = std::numeric_limits<std::int32_t>::min();
  map.SecondaryMagic = 1;
  EXPECT_EQ(FileOffsetOf(map, 0), std::numeric_limits<std::int32_t>::max());
}

TEST(TagDataTest, ReadsALargeTagInChunksAndRefusesDataOutsideTheFile) {
  auto size = static_cast<std::int32_t>(kDataChunkBytes + 100);
  OneTag one = MakeOneTag(size);
  MemoryStream stream(one.Built.FileBytes, "one.map");
  Map map = Read(stream);
  std::int64_t position = stream.Position();
  std::vector<std::size_t> chunks;
  testing::Bytes joined;
  ReadTagData(stream, map, 0, [&](const std::uint8_t* bytes, std::size_t count) {
    chunks.push_back(count);
    joined.insert(joined.end(), bytes, bytes + count);
  });
  EXPECT_EQ(chunks, (std::vector<std::size_t>{kDataChunkBytes, 100}));
  auto begin = one.Built.FileBytes.begin() + one.DataStart;
  EXPECT_EQ(joined, testing::Bytes(begin, begin + size));
  EXPECT_EQ(ReadTagData(stream, map, 0), joined);
  EXPECT_EQ(stream.Position(), position);

  map.Objects.Size[0] = size + 1;
  EXPECT_THAT(
      [&] { ReadTagData(stream, map, 0); },
      ThrowsMessage<DataNotWithinFileError>(HasSubstr("one.map: tag 0 (ui\\b): data at 0x")));
  try {
    ReadTagData(stream, map, 0);
  } catch (const DataNotWithinFileError& error) {
    EXPECT_EQ(error.Number(), 0u);
    EXPECT_EQ(error.Offset(), one.DataStart);
    EXPECT_EQ(error.Path(), "one.map");
  }
}

TEST(TagDataTest, PositionedReadsEndExactlyAtTheEnd) {
  MemoryStream stream(testing::Bytes{1, 2, 3, 4, 5}, "five");
  std::uint8_t bytes[5] = {};
  stream.ReadAt(1, bytes, 4);
  EXPECT_EQ(bytes[3], 5);
  EXPECT_THAT([&] { stream.ReadAt(2, bytes, 4); },
              ThrowsMessage<EndOfStreamError>(HasSubstr("five: end of stream reading 4 bytes")));
  EXPECT_THROW(stream.ReadAt(-1, bytes, 1), OutOfRangeError);
  EXPECT_EQ(stream.Position(), 0);

  testing::TempDir dir;
  std::string path = dir.File("five");
  testing::WriteFile(path, {1, 2, 3, 4, 5});
  FileStream file(path, FileMode::Open, FileAccess::Read);
  file.ReadAt(0, bytes, 5);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_THROW(file.ReadAt(1, bytes, 5), EndOfStreamError);
}

TEST(TagDataTest, AMapFileServesItsTableAndItsData) {
  testing::TempDir dir;
  OneTag one = MakeOneTag(300);
  std::string path = dir.File("one.map");
  testing::WriteFile(path, one.Built.FileBytes);
  MapFile file(path);
  ASSERT_EQ(file.Contents().Objects.Name.size(), 1u);
  testing::Bytes data = ReadTagData(file.Bytes(), file.Contents(), 0);
  auto begin = one.Built.FileBytes.begin() + one.DataStart;
  EXPECT_EQ(data, testing::Bytes(begin, begin + 300));
  EXPECT_THROW(MapFile(dir.File("missing.map")), OpenError);
}

}  // namespace
}  // namespace Quorvel
