/*
 * Checks how the tag entries and the name table of a map file become parallel arrays, using byte
 * arrays laid out by hand. Each test goes through Read, which wraps the bytes in a stream, builds
 * a MapObjectInfo and can report where the stream ended up. ThreeTags supplies a shared 126-byte
 * image; the expected end position and failing offsets follow from its exact size, so changing one
 * of its strings changes those numbers too.
 */
#include "quorvel/map/map_object_info.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

using testing::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::PutBytes;
using testing::PutInt32;
using ::testing::ThrowsMessage;

// The stream and reader are local, so the returned object is examined after both are gone. A
// nonzero startPosition shows that the tables are found by their own offsets, not from where the
// stream happens to stand.
MapObjectInfo Read(const Bytes& bytes, std::int32_t tagsOffset, std::int32_t metaCount,
                   std::int32_t fileTableOffset, std::int64_t startPosition = 0,
                   std::int64_t* positionAfter = nullptr) {
  MemoryStream stream(bytes, "tags.map");
  BinaryReader br(stream);
  stream.SetPosition(startPosition);
  // The tests expect the stored offsets back unchanged, so this magic must not be applied to them:
  // 0x40400000 goes in and comes out.
  MapObjectInfo objects(br, tagsOffset, metaCount, /*secondaryMagic=*/12345, fileTableOffset);
  if (positionAfter != nullptr) *positionAfter = stream.Position();
  return objects;
}

// An entry takes 16 bytes: four code bytes, then three 32-bit integers. The code is written as
// given, so passing "dcba" makes the reader report "abcd".
void PutEntry(Bytes& bytes, std::size_t offset, const std::string& storedCode, std::int32_t id,
              std::int32_t storedOffset, std::int32_t size) {
  PutBytes(bytes, offset, storedCode);
  PutInt32(bytes, offset + 4, id);
  PutInt32(bytes, offset + 8, storedOffset);
  PutInt32(bytes, offset + 12, size);
}

// The bytes of a literal, zero bytes included.
template <std::size_t N>
std::string Raw(const char (&text)[N]) {
  // N counts the literal's own terminator, so one is taken off. Building from a plain pointer
  // would stop at the first zero byte.
  return std::string(text, N - 1);
}

// Three entries at 16, names at 100: the second name is absent (two NULs in a row).
Bytes ThreeTags() {
  Bytes bytes(100, 0);
  PutEntry(bytes, 16, "dcba", 7, -1, 0x100);
  PutEntry(bytes, 32, std::string("d c\0", 4), 3, INT32_MIN, 0);
  PutEntry(bytes, 48, "!dns", -9, 0x40400000, INT32_MAX);
  // With their NULs the names take 11 + 1 + 14 = 26 bytes, which extends the array from 100 to
  // 126.
  PutBytes(bytes, 100, Raw("first\\name\0\0caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80\0"));
  return bytes;
}

TEST(MapObjectInfoTest, ReadsEntriesAndNamesIntoParallelArrays) {
  std::int64_t positionAfter = 0;
  MapObjectInfo objects = Read(ThreeTags(), 16, 3, 100, /*startPosition=*/77, &positionAfter);
  EXPECT_THAT(objects.Identifier, ElementsAre(7, 3, -9));
  EXPECT_THAT(objects.Offset, ElementsAre(-1, INT32_MIN, 0x40400000));
  EXPECT_THAT(objects.Size, ElementsAre(0x100, 0, INT32_MAX));
  // Codes are stored last character first; a space and a zero byte keep their reversed places.
  EXPECT_THAT(objects.Class, ElementsAre("abcd", std::string("\0c d", 4), "snd!"));
  EXPECT_THAT(objects.Name,
              ElementsAre("first\\name", "", "caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80"));
  EXPECT_EQ(positionAfter, 100 + 26);
}

TEST(MapObjectInfoTest, NoTagsStillSeeksBothTables) {
  std::int64_t positionAfter = 0;
  MapObjectInfo objects = Read(ThreeTags(), 16, 0, 100, 0, &positionAfter);
  EXPECT_TRUE(objects.Identifier.empty() && objects.Offset.empty() && objects.Size.empty() &&
              objects.Class.empty() && objects.Name.empty());
  EXPECT_EQ(positionAfter, 100);
  // A bad offset has to fail even when the count is zero, so neither seek may be skipped as
  // needless.
  EXPECT_THROW(Read(ThreeTags(), 16, 0, -1), OutOfRangeError);
  EXPECT_THROW(Read(ThreeTags(), -1, 0, 100), OutOfRangeError);
  // An empty table at or past the end of the file is still an empty table.
  EXPECT_NO_THROW(Read(ThreeTags(), 5000, 0, 5000));
}

TEST(MapObjectInfoTest, FailuresComeInTheOrderOfTheReading) {
  struct Case {
    const char* What;
    std::int32_t TagsOffset, MetaCount, FileTableOffset;
    std::string Message;
  };
  // Entry 6 starts at 16 + 6 * 16 = 112 and would end at 128, two bytes past the end, so counts of
  // 7 and of 2000000000 stop at the same place. The huge count must therefore get past the
  // creation of the arrays. With names at 120, the first ends at the NUL at 125 and the second
  // finds nothing at 126.
  const Case kCases[] = {
      {"negative table offset before a negative count", -16, -1, 100, "cannot seek to offset -16"},
      {"negative count", 16, -1, 100, "cannot create the tag arrays for -1 tags"},
      {"negative name table offset, after the entries", 16, 3, -5, "cannot seek to offset -5"},
      {"names run past the end", 16, 3, 120,
       "end of stream reading a character at offset 126 (the file is 126 bytes)"},
      {"count the file cannot hold", 16, 2000000000, 100,
       "end of stream reading tag entry 6 of 2000000000 at offset 112 (the file is 126 bytes)"},
      {"one entry more than fits", 16, 7, 100, "reading tag entry 6 of 7 at offset 112"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.What);
    try {
      Read(ThreeTags(), c.TagsOffset, c.MetaCount, c.FileTableOffset);
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.Message));
      EXPECT_THAT(error.what(), HasSubstr("tags.map: "));
    }
  }
  // The loop catches the base class Error and compares text; these lines check the more specific
  // types.
  EXPECT_THROW(Read(ThreeTags(), 16, -1, 100), ArrayCreationError);
  EXPECT_THROW(Read(ThreeTags(), 16, 2000000000, 100), EndOfStreamError);
  EXPECT_THROW(Read(ThreeTags(), 16, 3, 120), EndOfStreamError);
}

TEST(MapObjectInfoTest, EntriesThatExactlyFillTheFileRead) {
  // Two entries from 16 end at 48, exactly the array's size, so a bounds check that is one byte
  // too strict fails here.
  Bytes bytes(16 + 16 * 2, 0);
  PutEntry(bytes, 16, "abcd", 1, 2, 3);
  PutEntry(bytes, 32, "efgh", 4, 5, 6);
  // Both names are absent: the table's NULs are the two zero bytes at 46 and 47.
  MapObjectInfo objects = Read(bytes, 16, 2, 46);
  EXPECT_THAT(objects.Class, ElementsAre("dcba", "hgfe"));
  EXPECT_THAT(objects.Name, ElementsAre("", ""));
}

// A non-ASCII class code takes more than four bytes, and the entries after it move with it.
TEST(MapObjectInfoTest, MultiByteClassCodeShiftsTheEntriesThatFollow) {
  Bytes bytes(64, 0);
  PutBytes(bytes, 0,
           "a\xc3\xa9"
           "bc");  // five bytes, four characters
  // The code fills bytes 0 to 4, so the identifier starts at 5 instead of 4 and the whole entry
  // takes 17 bytes.
  PutInt32(bytes, 5, 11);
  PutInt32(bytes, 9, 12);
  PutInt32(bytes, 13, 13);
  MapObjectInfo objects = Read(bytes, 0, 1, 40);
  EXPECT_THAT(objects.Class, ElementsAre("cb\xc3\xa9"
                                         "a"));
  EXPECT_THAT(objects.Identifier, ElementsAre(11));
  EXPECT_THAT(objects.Size, ElementsAre(13));
}

TEST(MapObjectInfoTest, NamesAreReadInFileOrderWhateverTheIdentifiers) {
  testing::MapBuilder builder;
  builder.AddTag({"bitm", 30, 1, "third id first"})
      .AddTag({"bitm", 10, 1, std::string(5000, 'n')})
      .AddTag({"bitm", 20, 1, "last"});
  testing::BuiltMap map = builder.Build();
  MapObjectInfo objects = Read(map.FileBytes, map.TagsOffset, 3, map.FileTableOffset);
  EXPECT_THAT(objects.Identifier, ElementsAre(30, 10, 20));
  EXPECT_THAT(objects.Name, ElementsAre("third id first", std::string(5000, 'n'), "last"));
}

TEST(MapObjectInfoTest, ReverseStringReversesCharactersNotBytes) {
  MapObjectInfo objects = Read(ThreeTags(), 16, 0, 100);
  EXPECT_EQ(objects.ReverseString(U"wxyz"), "zyxw");
  EXPECT_EQ(objects.ReverseString(U"q"), "q");
  EXPECT_EQ(objects.ReverseString(U""), "");
  // Each character's own bytes must stay in order while the two characters swap places; reversing
  // the six bytes singly would give invalid UTF-8.
  EXPECT_EQ(objects.ReverseString(U"\u00e9\U0001F600"), "\xf0\x9f\x98\x80\xc3\xa9");
  // Unlike the empty literal above, a default view has a null data pointer.
  EXPECT_EQ(objects.ReverseString(std::u32string_view()), "");
}

}  // namespace
}  // namespace Quorvel
