// Where a tag's data lies and reading it: the bounds of the file on both sides, tag numbers
// past the table, chunks of a large tag, a part of a tag into the caller's buffer, positioned
// reads, and a map opened once for table and data that notices when its file changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <system_error>

#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tag_data.hpp"
#include "quorvel/data/tags.hpp"
#include "quorvel/fields/field_values.hpp"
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
  // Position of the tag's first data byte in the file: the stored offset less the secondary magic.
  std::int64_t DataStart;
};

// The builder decides where the data goes, so DataStart is filled in after Build() from the offset
// it reports. The tests compare what they read with these bytes.
OneTag MakeOneTag(std::int32_t size) {
  testing::MapBuilder builder;
  builder.AddTag({"bitm", 1, size, "ui\\b"});
  OneTag map{builder.Build(), 0};
  map.DataStart = map.Built.TagOffsets[0] - map.Built.SecondaryMagic;
  // The length is brought to FileSize before the loop, which indexes up to DataStart + size - 1
  // unchecked; in a shorter vector it would write past the end.
  map.Built.FileBytes.resize(static_cast<std::size_t>(map.Built.FileSize));
  for (std::int64_t i = 0; i < size; ++i) {
    // Byte i is i * 7 + 1 modulo 256: 1, 8, 15, up to 253 for byte 36, then 4. As 7 is odd, 256
    // bytes in a row all differ, so a read shifted by a few places does not compare equal.
    map.Built.FileBytes[static_cast<std::size_t>(map.DataStart + i)] =
        static_cast<std::uint8_t>(i * 7 + 1);
  }
  return map;
}

// The reader ends with this call, while the stream stays with the caller; the tests use the
// returned Map without a reader.
Map Read(Stream& stream) {
  BinaryReader br(stream);
  return Map("one.map", br);
}

TEST(TagDataTest, DataWithinTheFileOnBothSidesOfEachBound) {
  OneTag one = MakeOneTag(100);
  MemoryStream stream(one.Built.FileBytes, "one.map");
  Map map = Read(stream);
  // One past the last data byte. It is passed as the file length: at `end` the tag fits exactly,
  // at `end - 1` its last byte is missing.
  std::int64_t end = one.DataStart + 100;
  EXPECT_EQ(FileOffsetOf(map, 0), one.DataStart);
  EXPECT_TRUE(DataWithinFile(map, 0, end));
  EXPECT_FALSE(DataWithinFile(map, 0, end - 1));

  struct Case {
    // The position wanted in the file, not the stored offset; the loop adds the secondary magic to
    // get the value for the table.
    std::int32_t FileOffset;
    std::int32_t Size;
    bool Within;
  };
  // An empty tag may lie right at the end, but one byte there is outside. A negative size is
  // refused even though 10 - 1 = 9 is within the file. The last row sums to 4294967294, which in
  // 32 bits would wrap to -2 and look smaller than the length.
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
    // The reverse of FileOffsetOf. The sum is made unsigned because adding the magic to 0x7FFFFFFF
    // can leave the signed range, and signed overflow is undefined.
    map.Objects.Offset[0] = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(c.FileOffset) + static_cast<std::uint32_t>(map.SecondaryMagic));
    map.Objects.Size[0] = c.Size;
    EXPECT_EQ(DataWithinFile(map, 0, end), c.Within);
  }
  // The stored offset less the secondary magic, wrapping around.
  map.Objects.Offset[0] = std::numeric_limits<std::int32_t>::min();
  map.SecondaryMagic = 1;
  // -2147483648 less 1 is -2147483649, which wraps to 2147483647. The End() check below builds on
  // this offset.
  EXPECT_EQ(FileOffsetOf(map, 0), std::numeric_limits<std::int32_t>::max());
  // A tag's end is a 64-bit sum: the largest offset and size do not overflow.
  map.Objects.Size[0] = std::numeric_limits<std::int32_t>::max();
  // TagsOf is called after the edits, so the tag carries both maxima: 2147483647 + 2147483647 =
  // 4294967294.
  EXPECT_EQ(TagsOf(map)[0].End(), std::int64_t{2} * std::numeric_limits<std::int32_t>::max());
}

TEST(TagDataTest, EveryCallTakingATagNumberRefusesOnePastTheTable) {
  testing::BuiltMap built = testing::SampleMap().Build();
  // The last tag is also read below and must not throw, so its data has to lie within the bytes
  // given to the MapFile.
  built.FileBytes.resize(static_cast<std::size_t>(built.FileSize));
  MapFile file = MapFile::FromBytes(built.FileBytes.data(), built.FileBytes.size(), "seven.map");
  const Map& map = file.Contents();
  std::size_t count = file.TagCount();
  // The message checked below names 7 tags, so another count stops the test here.
  ASSERT_EQ(count, 7u);
  std::uint8_t byte = 0;
  struct Case {
    const char* Call;
    // Makes the call with the given tag number. Results are dropped: what counts is whether it
    // throws.
    std::function<void(std::size_t)> Make;
  };
  const std::vector<Case> kCases = {
      {"FileOffsetOf", [&](std::size_t n) { FileOffsetOf(map, n); }},
      {"DataWithinFile", [&](std::size_t n) { DataWithinFile(map, n, 100); }},
      {"NotWithinFileText", [&](std::size_t n) { NotWithinFileText(map, n, 100); }},
      {"NotWithinFile", [&](std::size_t n) { NotWithinFile(map, n, 100); }},
      {"ReadTagData", [&](std::size_t n) { ReadTagData(file, n); }},
      {"ReadTagData in chunks",
       [&](std::size_t n) { ReadTagData(file, n, [](const std::uint8_t*, std::size_t) {}); }},
      {"ReadTagDataInto", [&](std::size_t n) { ReadTagDataInto(file, n, 0, &byte, 1); }},
      {"RowOf", [&](std::size_t n) { RowOf(map, n); }},
      {"TagsOf()[]", [&](std::size_t n) { TagsOf(map)[n]; }},
  };
  for (const Case& c : kCases) {
    // `count` is the first number without a tag. The largest size_t would slip through a check
    // written as number + 1 > count, since the sum wraps to 0.
    for (std::size_t number : {count, count + 1, std::numeric_limits<std::size_t>::max()}) {
      SCOPED_TRACE(std::string(c.Call) + " " + std::to_string(number));
      try {
        c.Make(number);
        // Reached when the call returned without throwing. It records a failure and goes on; an
        // exception of another type passes the handler and fails the test too.
        ADD_FAILURE() << "no TagNumberError";
      } catch (const TagNumberError& error) {
        EXPECT_EQ(error.Number(), number);
        EXPECT_EQ(error.Count(), count);
        EXPECT_EQ(error.Path(), "seven.map");
        EXPECT_THAT(error.what(),
                    HasSubstr("no tag " + std::to_string(number) + ": the table holds 7 tags"));
      }
    }
    // The last tag is there.
    EXPECT_NO_THROW(c.Make(count - 1)) << c.Call;
  }
}

TEST(TagDataTest, TagsAsValuesAreTheTablesRows) {
  testing::BuiltMap built = testing::SampleMap().Build();
  // Just the table is read from this stream, no tag data, so the bytes keep the length the builder
  // gave them.
  MemoryStream stream(built.FileBytes, "seven.map");
  Map map = Read(stream);
  TagRange tags = TagsOf(map);
  // Fatal, because the loop indexes the map's columns by a running number and a longer range would
  // read past them.
  ASSERT_EQ(tags.size(), map.Objects.Name.size());
  std::size_t expected = 0;
  for (Tag tag : tags) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(tag.Number, expected);
    EXPECT_EQ(tag.Class, map.Objects.Class[expected]);
    EXPECT_EQ(tag.Identifier, map.Objects.Identifier[expected]);
    // Compared with the offset the builder wrote, not with the parsed table, so a misread column
    // shows here.
    EXPECT_EQ(tag.Offset, built.TagOffsets[expected]);
    EXPECT_EQ(tag.Size, map.Objects.Size[expected]);
    EXPECT_EQ(tag.Name, map.Objects.Name[expected]);
    EXPECT_EQ(tag.FileOffset, FileOffsetOf(map, expected));
    EXPECT_EQ(tag.End(), tag.FileOffset + tag.Size);
    // Views of the map's own strings, not copies.
    EXPECT_EQ(tag.Name.data(), map.Objects.Name[expected].data());
    ++expected;
  }
  // The loop ends where the iterators say; this checks that they agree with size().
  EXPECT_EQ(expected, tags.size());
}

TEST(TagDataTest, ReadsALargeTagInChunksAndRefusesDataOutsideTheFile) {
  // One full chunk and a remainder of 100 bytes, so both a full and a partial chunk are handed
  // over.
  auto size = static_cast<std::int32_t>(kDataChunkBytes + 100);
  OneTag one = MakeOneTag(size);
  const testing::Bytes& bytes = one.Built.FileBytes;
  MapFile file = MapFile::FromBytes(bytes.data(), bytes.size(), "one.map");
  std::vector<std::size_t> chunks;
  testing::Bytes joined;
  // Appending each piece as it comes makes the comparison below check the order of the chunks as
  // well as their bytes.
  ReadTagData(file, 0, [&](const std::uint8_t* data, std::size_t count) {
    chunks.push_back(count);
    joined.insert(joined.end(), data, data + count);
  });
  EXPECT_EQ(chunks, (std::vector<std::size_t>{kDataChunkBytes, 100}));
  auto begin = bytes.begin() + one.DataStart;
  EXPECT_EQ(joined, testing::Bytes(begin, begin + size));
  EXPECT_EQ(ReadTagData(file, 0), joined);

  // The same map with its last byte cut: the data is no longer within it.
  MapFile cut = MapFile::FromBytes(bytes.data(), bytes.size() - 1, "one.map");
  // The first chunk of the cut map is still wholly in the file. The flag shows that the whole
  // range is checked before any chunk is handed over.
  bool called = false;
  EXPECT_THAT(
      [&] { ReadTagData(cut, 0, [&](const std::uint8_t*, std::size_t) { called = true; }); },
      ThrowsMessage<DataNotWithinFileError>(HasSubstr("one.map: tag 0 (ui\\b): data at 0x")));
  EXPECT_FALSE(called);
  try {
    ReadTagData(cut, 0);
  } catch (const DataNotWithinFileError& error) {
    EXPECT_EQ(error.Number(), 0u);
    // The error gives the position in the file, not the offset stored in the table.
    EXPECT_EQ(error.Offset(), one.DataStart);
    EXPECT_EQ(error.Path(), "one.map");
  }
}

TEST(TagDataTest, ReadsAPartOfATagIntoTheCallersBuffer) {
  OneTag one = MakeOneTag(100);
  const testing::Bytes& bytes = one.Built.FileBytes;
  MapFile file = MapFile::FromBytes(bytes.data(), bytes.size(), "one.map");
  struct Case {
    std::int64_t OffsetInTag;
    std::size_t Count;
    std::size_t Copied;
  };
  // A count past the tag's end is clipped: from 99, asking for 5 copies 1. Starting at 100, the
  // tag's very end, is allowed and copies nothing.
  const std::vector<Case> kCases = {
      {0, 100, 100}, {0, 1000, 100}, {10, 5, 5}, {99, 5, 1}, {100, 5, 0}, {0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.OffsetInTag) + " " + std::to_string(c.Count));
    // One byte more than asked for, so that buffer[c.Copied] exists even when the full count is
    // copied, and for a count of 0.
    testing::Bytes buffer(c.Count + 1, 0xEE);
    EXPECT_EQ(ReadTagDataInto(file, 0, c.OffsetInTag, buffer.data(), c.Count), c.Copied);
    auto from = bytes.begin() + one.DataStart + c.OffsetInTag;
    EXPECT_EQ(
        testing::Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.Copied)),
        testing::Bytes(from, from + static_cast<std::ptrdiff_t>(c.Copied)));
    // Nothing past what was copied is touched.
    EXPECT_EQ(buffer[c.Copied], 0xEE);
  }
  std::uint8_t byte = 0;
  // 101 is the first start past the end position 100. The largest value would overflow a check
  // that adds the count to the offset first.
  for (std::int64_t outside :
       {std::int64_t{-1}, std::int64_t{101}, std::numeric_limits<std::int64_t>::max()}) {
    SCOPED_TRACE(outside);
    EXPECT_THAT([&] { ReadTagDataInto(file, 0, outside, &byte, 1); },
                ThrowsMessage<ArgumentError>(
                    HasSubstr("tag 0 (ui\\b): no byte " + std::to_string(outside))));
  }
}

TEST(TagDataTest, PositionedReadsEndExactlyAtTheEnd) {
  MemoryStream stream(testing::Bytes{1, 2, 3, 4, 5}, "five");
  std::uint8_t bytes[5] = {};
  // Bytes 1 to 4 end exactly at the length of 5; the same count from 2 would need a sixth byte.
  stream.ReadAt(1, bytes, 4);
  EXPECT_EQ(bytes[3], 5);
  EXPECT_THAT([&] { stream.ReadAt(2, bytes, 4); },
              ThrowsMessage<EndOfStreamError>(HasSubstr("five: end of stream reading 4 bytes")));
  EXPECT_THROW(stream.ReadAt(-1, bytes, 1), OutOfRangeError);
  // Positioned reads leave the stream's own position alone, the two that threw included.
  EXPECT_EQ(stream.Position(), 0);

  testing::TempDir dir;
  std::string path = dir.File("five");
  testing::WriteFile(path, {1, 2, 3, 4, 5});
  FileStream file(path, FileMode::Open, FileAccess::Read);
  // The same bounds on a real file: 5 bytes from 0 fit, 5 from 1 do not.
  file.ReadAt(0, bytes, 5);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_THROW(file.ReadAt(1, bytes, 5), EndOfStreamError);

  // A MapFile's own reads, on a map in memory, at both sides of its end.
  OneTag one = MakeOneTag(4);
  const testing::Bytes& mapBytes = one.Built.FileBytes;
  MapFile map = MapFile::FromBytes(mapBytes.data(), mapBytes.size(), "one.map");
  auto end = static_cast<std::int64_t>(mapBytes.size());
  // The last five bytes of the map; from end - 4 the same count runs one byte over.
  map.ReadAt(end - 5, bytes, 5);
  EXPECT_EQ(bytes[4], mapBytes.back());
  EXPECT_THAT([&] { map.ReadAt(end - 4, bytes, 5); },
              ThrowsMessage<EndOfStreamError>(HasSubstr("one.map: end of stream reading 5 bytes")));
  EXPECT_THROW(map.ReadAt(-1, bytes, 1), OutOfRangeError);
}

TEST(TagDataTest, AMapFileServesItsTableAndItsData) {
  testing::TempDir dir;
  OneTag one = MakeOneTag(300);
  std::string path = dir.File("one.map");
  testing::WriteFile(path, one.Built.FileBytes);
  MapFile file(path);
  ASSERT_EQ(file.TagCount(), 1u);
  EXPECT_EQ(file.Path(), path);
  EXPECT_EQ(file.Length(), static_cast<std::int64_t>(one.Built.FileBytes.size()));
  auto begin = one.Built.FileBytes.begin() + one.DataStart;
  EXPECT_EQ(ReadTagData(file, 0), testing::Bytes(begin, begin + 300));

  // A stream of its own reads the same bytes, whatever the MapFile does meanwhile.
  std::unique_ptr<Stream> stream = file.OpenStream();
  testing::Bytes head(16);
  stream->ReadAt(0, head.data(), head.size());
  EXPECT_EQ(head, testing::Bytes(one.Built.FileBytes.begin(), one.Built.FileBytes.begin() + 16));

  // Each MapFile has an identity of its own, which moves with it, as its table does.
  MapFile other(path);
  // 0 is not an identity that an open MapFile has, and two opened on the same path still differ.
  EXPECT_NE(file.Identity(), 0u);
  EXPECT_NE(file.Identity(), other.Identity());
  // Both are taken before the move, for comparison with the object moved to. The table keeps its
  // address, so a reference to Contents() stays good across a move.
  std::uint64_t identity = file.Identity();
  const Map* contents = &file.Contents();
  MapFile moved(std::move(file));
  EXPECT_EQ(moved.Identity(), identity);
  EXPECT_EQ(&moved.Contents(), contents);
  // Move assignment replaces the map `other` had opened: it takes over the first one's identity
  // and reads through it.
  other = std::move(moved);
  EXPECT_EQ(other.Identity(), identity);
  EXPECT_EQ(ReadTagData(other, 0), testing::Bytes(begin, begin + 300));

  EXPECT_THROW(MapFile(dir.File("missing.map")), OpenError);
}

// Each change a file can go through under an open MapFile, made between the open and a read.
TEST(TagDataTest, AChangedFileIsNoticedBeforeItsDataIsRead) {
  OneTag one = MakeOneTag(300);
  testing::Bytes bytes = one.Built.FileBytes;
  struct Case {
    const char* Change;
    // False when the system refuses the change while the file is open (Windows refuses to
    // replace or remove it).
    std::function<bool(const std::string& path, testing::TempDir& dir)> Make;
    std::string Said;
  };
  const std::vector<Case> kCases = {
      {"rewritten in place, same size, new time",
       [&](const std::string& path, testing::TempDir&) {
         testing::Bytes changed = bytes;
         // Flipping the last byte changes the content but not the length, so the size cannot give
         // the change away.
         changed.back() ^= 0xFF;
         testing::WriteFile(path, changed);
         // Differs from the 1500000000 set before the open, so the modification time tells this
         // change.
         testing::SetModificationTime(path, 1000000000);
         return true;
       },
       "it was modified"},
      {"rewritten in place at once, same size, its times as they were",
       [&](const std::string& path, testing::TempDir&) {
#if defined(__linux__)
         // Within a clock tick of the open, or its time put back: only the write tells it.
         testing::Bytes changed = bytes;
         changed.back() ^= 0xFF;
         testing::WriteFile(path, changed);
         // The same time as set before the open: neither size nor modification time differs.
         testing::SetModificationTime(path, 1500000000);
         return true;
#else
         (void)path;
         return false;  // the system reports no writes
#endif
       },
       "it was modified"},
      {"cut short",
       [&](const std::string& path, testing::TempDir&) {
         std::filesystem::resize_file(path, bytes.size() - 10);
         return true;
       },
       "its size is " + std::to_string(bytes.size() - 10) + " bytes now, not " +
           std::to_string(bytes.size())},
      {"replaced by a rename",
       [&](const std::string& path, testing::TempDir& dir) {
         std::string other = dir.File("other.map");
         // The very same bytes in another file: the path must be found to name a different file,
         // as the content is equal.
         testing::WriteFile(other, bytes);
         std::error_code refused;
         // The error code form does not throw, so a refused rename returns false and the case is
         // skipped.
         std::filesystem::rename(other, path, refused);
         return !refused;
       },
       "another file is at its path now"},
      {"removed",
       [&](const std::string& path, testing::TempDir&) {
         std::error_code refused;
         return std::filesystem::remove(path, refused) && !refused;
       },
       "the path names no file now"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Change);
    // A folder and map for each case, since a case may leave its file changed, replaced or gone.
    // `file` is declared later, so it is destroyed before the folder.
    testing::TempDir dir;
    std::string path = dir.File("one.map");
    testing::WriteFile(path, bytes);
    // Set before the open, so that the time the MapFile starts from is known and the cases can
    // differ from it or restore it.
    testing::SetModificationTime(path, 1500000000);
    MapFile file(path);
    EXPECT_NO_THROW(file.CheckUnchanged());
    if (!c.Make(path, dir)) continue;
    auto said = HasSubstr(std::string("the map changed since its table was read: ") + c.Said);
    // Each way of reading must notice the change by itself, with the same reason in its message,
    // without a call to CheckUnchanged first.
    EXPECT_THAT([&] { ReadTagData(file, 0); }, ThrowsMessage<MapChangedError>(said));
    std::uint8_t byte = 0;
    EXPECT_THAT([&] { ReadTagDataInto(file, 0, 0, &byte, 1); },
                ThrowsMessage<MapChangedError>(said));
    EXPECT_THAT([&] { file.ReadAt(0, &byte, 1); }, ThrowsMessage<MapChangedError>(said));
    try {
      file.CheckUnchanged();
      ADD_FAILURE() << "no MapChangedError";
    } catch (const MapChangedError& error) {
      EXPECT_EQ(error.Path(), path);
      EXPECT_THAT(error.what(), HasSubstr(path));
    }
  }
}

}  // namespace
}  // namespace Quorvel
