/*
 * Checks how MapIndexHeaderInfo derives two magics and the tag table's offset from the index
 * header. The primary magic is the first word minus (indexOffset + 32); TagsOffset is the word at
 * +8 minus that magic; the secondary magic is the word at TagsOffset + 8 minus (indexOffset +
 * metaStart). Each result feeds the next, so the order matters. ReadIndex runs the constructor on
 * bytes in memory and returns fields, magics and final position as one value to compare.
 */
#include "quorvel/map/map_index_header_info.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

using testing::Bytes;
using testing::PutInt32;

// A new member must also go into operator== and PrintTo, or a difference in it goes unnoticed or
// unshown.
struct IndexResult {
  std::int32_t ConstantMagic, TagClassCount, TagsOffset, ScenarioID, TagIDStart, MetaCount;
  std::int32_t PrimaryMagic, SecondaryMagic;
  std::int64_t PositionAfter;
  bool operator==(const IndexResult& o) const {
    return ConstantMagic == o.ConstantMagic && TagClassCount == o.TagClassCount &&
           TagsOffset == o.TagsOffset && ScenarioID == o.ScenarioID && TagIDStart == o.TagIDStart &&
           MetaCount == o.MetaCount && PrimaryMagic == o.PrimaryMagic &&
           SecondaryMagic == o.SecondaryMagic && PositionAfter == o.PositionAfter;
  }
};

// GoogleTest finds this by its name and argument type, so it has to stay in the namespace of
// IndexResult.
void PrintTo(const IndexResult& r, std::ostream* os) {
  *os << "{ConstantMagic " << r.ConstantMagic << ", TagClassCount " << r.TagClassCount
      << ", TagsOffset " << r.TagsOffset << ", ScenarioID " << r.ScenarioID << ", TagIDStart "
      << r.TagIDStart << ", MetaCount " << r.MetaCount << ", primary " << r.PrimaryMagic
      << ", secondary " << r.SecondaryMagic << ", position " << r.PositionAfter << "}";
}

IndexResult ReadIndex(const Bytes& bytes, std::int32_t indexOffset, std::int32_t metaStart,
                      std::int32_t magicsOnEntry = 0, std::int64_t startPosition = 0) {
  MemoryStream stream(bytes);
  BinaryReader br(stream);
  stream.SetPosition(startPosition);
  // Both magics are handed over by reference and overwritten. Starting them from a chosen value
  // shows whether the old contents leak into the result.
  std::int32_t primary = magicsOnEntry;
  std::int32_t secondary = magicsOnEntry;
  MapIndexHeaderInfo index(br, primary, secondary, indexOffset, metaStart);
  return {index.ConstantMagic, index.TagClassCount, index.TagsOffset, index.ScenarioID,
          index.TagIDStart,    index.MetaCount,     primary,          secondary,
          stream.Position()};
}

// IndexOffset 800, MetaStart 60; the words at 800 and 808 are 932 and 940, the word at 848
// is 960.
Bytes WorkedExample() {
  Bytes bytes(900, 0);
  // Primary magic: 932 - (800 + 32) = 100.
  PutInt32(bytes, 800, 932);
  PutInt32(bytes, 804, 17);
  // TagsOffset: 940 - 100 = 840.
  PutInt32(bytes, 808, 940);
  PutInt32(bytes, 812, 0x5CE0);
  PutInt32(bytes, 816, -7);
  PutInt32(bytes, 820, 0x7EEEEEEE);  // not read
  PutInt32(bytes, 824, 3);
  // The word at 840 + 8. Secondary magic: 960 - (800 + 60) = 100.
  PutInt32(bytes, 848, 960);
  return bytes;
}

TEST(MapIndexHeaderInfoTest, WorkedExampleGivesBothMagicsAndTheTagTableOffset) {
  // The position ends at 852 because the word at 848 is read last.
  const IndexResult expected{932,
                             17,
                             840,
                             0x5CE0,
                             -7,
                             3,
                             /*PrimaryMagic=*/100,
                             /*SecondaryMagic=*/100,
                             /*PositionAfter=*/852};
  // Neither where the reader stood nor what the magics held on entry changes anything.
  EXPECT_EQ(ReadIndex(WorkedExample(), 800, 60), expected);
  // Position 899 here and 5000 below leave no whole word to read, so the constructor must seek
  // first.
  EXPECT_EQ(ReadIndex(WorkedExample(), 800, 60, -123456, 899), expected);
  EXPECT_EQ(ReadIndex(WorkedExample(), 800, 60, INT32_MIN, 5000), expected);
}

TEST(MapIndexHeaderInfoTest, SecondaryMagicIsWorkedOutWhateverTheTagCount) {
  // The word at TagsOffset + 8 is read even when the count says there are no tags.
  for (std::int32_t count : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(count);
    Bytes bytes = WorkedExample();
    PutInt32(bytes, 824, count);
    IndexResult result = ReadIndex(bytes, 800, 60);
    EXPECT_EQ(result.MetaCount, count);
    EXPECT_EQ(result.SecondaryMagic, 100);
  }
}

TEST(MapIndexHeaderInfoTest, ArithmeticWrapsAroundAtThe32BitLimits) {
  Bytes bytes(300, 0);
  // ConstantMagic near the lower limit: primary = INT32_MIN + 5 - (100 + 32) wraps to the top.
  PutInt32(bytes, 100, INT32_MIN + 5);
  // INT32_MIN + 5 - 132 is 127 below the lower limit, which wraps to INT32_MAX - 126.
  const std::int32_t primary = INT32_MAX - 126;
  // The stored tag location wraps the other way: stored - primary = 200.
  PutInt32(bytes, 108, static_cast<std::int32_t>(200u + static_cast<std::uint32_t>(primary)));
  // At TagsOffset + 8 = 208, the word the secondary magic comes from.
  PutInt32(bytes, 208, INT32_MAX);
  // metaStart makes indexOffset + metaStart overflow, and the secondary magic with it.
  IndexResult result = ReadIndex(bytes, 100, INT32_MAX);
  EXPECT_EQ(result.PrimaryMagic, primary);
  EXPECT_EQ(result.TagsOffset, 200);
  // Worked out unsigned, since signed overflow is undefined in C++. INT32_MAX cancels out and -100
  // remains.
  EXPECT_EQ(result.SecondaryMagic,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(INT32_MAX) -
                                      (100u + static_cast<std::uint32_t>(INT32_MAX))));
  EXPECT_EQ(result.SecondaryMagic, -100);
}

TEST(MapIndexHeaderInfoTest, NegativePositionsFailAtTheirSeek) {
  EXPECT_THROW(ReadIndex(WorkedExample(), -1, 60), OutOfRangeError);

  // TagsOffset = -4 makes TagsOffset + 8 = 4, a valid position; -9 makes it -1.
  Bytes bytes = WorkedExample();
  PutInt32(bytes, 808, 100 - 4);
  // A negative TagsOffset is not refused by itself; only the position sought from it has to be
  // valid.
  EXPECT_EQ(ReadIndex(bytes, 800, 60).TagsOffset, -4);
  PutInt32(bytes, 808, 100 - 9);
  EXPECT_THAT([&] { ReadIndex(bytes, 800, 60); },
              ::testing::ThrowsMessage<OutOfRangeError>(::testing::HasSubstr("offset -1")));

  // TagsOffset near INT32_MAX: TagsOffset + 8 wraps to a negative position.
  PutInt32(bytes, 808,
           static_cast<std::int32_t>(static_cast<std::uint32_t>(INT32_MAX) - 3u + 100u));
  // TagsOffset is INT32_MAX - 3 here, and adding 8 wraps to INT32_MIN + 4.
  EXPECT_THROW(ReadIndex(bytes, 800, 60), OutOfRangeError);
}

TEST(MapIndexHeaderInfoTest, TagTableBeyondTheEndFailsAtTheFirstTagsOffset) {
  Bytes bytes = WorkedExample();
  // Leaves two of the four bytes at 848, so the index header reads whole and the tag table does
  // not.
  bytes.resize(850);
  EXPECT_THAT([&] { ReadIndex(bytes, 800, 60); },
              ::testing::ThrowsMessage<EndOfStreamError>(::testing::HasSubstr("at offset 848")));
  // Now the cut falls inside the tag count at 824, which is read before the tag table.
  bytes.resize(826);
  EXPECT_THAT([&] { ReadIndex(bytes, 800, 60); },
              ::testing::ThrowsMessage<EndOfStreamError>(::testing::HasSubstr("at offset 824")));
}

}  // namespace
}  // namespace Quorvel
