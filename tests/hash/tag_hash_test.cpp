// Tags' data hashed in place: each digest is that of the tag's bytes (chunk edges crossed, an
// empty tag, data partly past the end of the file), the same on any number of threads, and a
// bad number or a changed file an error before any digest is given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tag_data.hpp"
#include "quorvel/error.hpp"
#include "quorvel/hash/tag_hash.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Sizes about the edges of a block and of the reading's chunks (256 KiB, 1 MiB), the last
// tag's data then cut short by the file's end.
const std::vector<std::int32_t> kSizes = {
    0, 1, 64, 65, (256 << 10) - 1, 256 << 10, (256 << 10) + 1, (1 << 20) + 7, 100};

struct HashedMap {
  testing::Bytes Bytes;  // the whole file, every tag's data random, the last tag cut
  std::vector<std::optional<Sha256Digest>> Expected;
};

HashedMap MakeMap() {
  testing::MapBuilder builder;
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    builder.AddTag({"bitm", static_cast<std::int32_t>(i), kSizes[i], "t\\" + std::to_string(i)});
  }
  testing::BuiltMap built = builder.Build();
  HashedMap map;
  map.Bytes = built.FileBytes;
  map.Bytes.resize(static_cast<std::size_t>(built.FileSize));
  std::mt19937 random(3);
  for (std::size_t i = built.FileBytes.size(); i < map.Bytes.size(); ++i) {
    map.Bytes[i] = static_cast<std::uint8_t>(random());
  }
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    auto at = static_cast<std::size_t>(static_cast<std::uint32_t>(built.TagOffsets[i]) -
                                       static_cast<std::uint32_t>(built.SecondaryMagic));
    map.Expected.push_back(Sha256Of(map.Bytes.data() + at, static_cast<std::size_t>(kSizes[i])));
  }
  // The last tag's data ends a byte past the file now.
  std::size_t lastEnd =
      static_cast<std::size_t>(static_cast<std::uint32_t>(built.TagOffsets.back()) -
                               static_cast<std::uint32_t>(built.SecondaryMagic)) +
      static_cast<std::size_t>(kSizes.back());
  map.Bytes.resize(lastEnd - 1);
  map.Expected.back() = std::nullopt;
  return map;
}

TEST(TagHashTest, EachTagsDigestIsThatOfItsBytes) {
  HashedMap map = MakeMap();
  MapFile file = MapFile::FromBytes(map.Bytes.data(), map.Bytes.size(), "hashed.map");
  ASSERT_EQ(file.TagCount(), kSizes.size());
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    SCOPED_TRACE("tag " + std::to_string(i) + ", " + std::to_string(kSizes[i]) + " bytes");
    EXPECT_EQ(HashTagData(file, i), map.Expected[i]);
  }
  EXPECT_FALSE(DataWithinFile(file.Contents(), kSizes.size() - 1, file.Length()));
}

TEST(TagHashTest, AllTagsOnAnyNumberOfThreads) {
  HashedMap map = MakeMap();
  testing::TempDir dir;
  std::string path = dir.File("hashed.map");
  testing::WriteFile(path, map.Bytes);
  MapFile onDisk(path);
  MapFile inMemory = MapFile::FromBytes(map.Bytes.data(), map.Bytes.size(), "hashed.map");
  for (const MapFile* file : {&onDisk, &inMemory}) {
    for (std::size_t threads : {0, 1, 3, 64}) {
      SCOPED_TRACE(file->Path() + " on " + std::to_string(threads) + " threads");
      EXPECT_EQ(HashTags(*file, threads), map.Expected);
      // Any selection, in its own order, the same tag twice.
      std::vector<std::size_t> numbers = {8, 0, 5, 5, 2};
      std::vector<std::optional<Sha256Digest>> expected;
      for (std::size_t n : numbers) expected.push_back(map.Expected[n]);
      EXPECT_EQ(HashTags(*file, numbers, threads), expected);
      EXPECT_TRUE(HashTags(*file, std::vector<std::size_t>{}, threads).empty());
    }
  }
}

TEST(TagHashTest, ANumberPastTheTableIsAnError) {
  HashedMap map = MakeMap();
  MapFile file = MapFile::FromBytes(map.Bytes.data(), map.Bytes.size(), "hashed.map");
  std::size_t count = kSizes.size();
  auto said = HasSubstr("hashed.map");
  EXPECT_THAT([&] { HashTagData(file, count); }, ThrowsMessage<TagNumberError>(said));
  EXPECT_THAT([&] { HashTags(file, {0, count + 5, 1}, 4); }, ThrowsMessage<TagNumberError>(said));
  try {
    HashTags(file, {1, count}, 2);
    ADD_FAILURE() << "no TagNumberError";
  } catch (const TagNumberError& error) {
    EXPECT_EQ(error.Number(), count);
    EXPECT_EQ(error.Count(), count);
  }
}

TEST(TagHashTest, AChangedFileGivesNoDigest) {
  HashedMap map = MakeMap();
  testing::TempDir dir;
  std::string path = dir.File("hashed.map");
  testing::WriteFile(path, map.Bytes);
  MapFile file(path);
  std::filesystem::resize_file(path, map.Bytes.size() - 10);
  auto said = HasSubstr("the map changed since its table was read");
  EXPECT_THAT([&] { HashTagData(file, 0); }, ThrowsMessage<MapChangedError>(said));
  EXPECT_THAT([&] { HashTags(file, 4); }, ThrowsMessage<MapChangedError>(said));
}

}  // namespace
}  // namespace Quorvel
