/*
 * Reads whole maps, from files in temporary folders and from bytes in memory, and checks both the
 * values that come out and the ways opening or reading fails. SmallMap builds one three-tag map,
 * and ExpectMatches compares a read Map with what the builder reported about it, so most offsets
 * need not be written out by hand. The file tests cover creation, access modes, open handles and
 * unusual paths. The damage test alters a good map's bytes in memory and expects a certain kind of
 * failure and message.
 */
#include "quorvel/map/map.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using testing::BuiltMap;
using testing::Bytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::PutInt32;

// The tags include an empty name and a non-ASCII one. The two magics differ in size and sign, so
// mixing them up shows. With a secondary magic of -0x2000, the first tag's stored offset is 8192
// less than the position of its data in the file.
BuiltMap SmallMap() {
  testing::MapBuilder builder;
  builder.AddTag({"scnr", -527564800, 0x4800, "levels\\test\\x"})
      .AddTag({"bitm", -527499263, 0x10000, ""})
      .AddTag({"snd!", -527433726, 0x1000, "sound\\gr\xc3\xbcn"})
      .SetPrimaryMagic(0x1000)
      .SetSecondaryMagic(-0x2000);
  return builder.Build();
}

void ExpectMatches(const Map& map, const BuiltMap& built) {
  EXPECT_EQ(map.PrimaryMagic, built.PrimaryMagic);
  EXPECT_EQ(map.SecondaryMagic, built.SecondaryMagic);
  EXPECT_EQ(map.Header.FileSize, built.FileSize);
  EXPECT_EQ(map.Header.IndexOffset, built.IndexOffset);
  EXPECT_EQ(map.Header.MetaStart, built.MetaStart);
  EXPECT_EQ(map.Header.FileTableOffset, built.FileTableOffset);
  EXPECT_EQ(map.Index.TagsOffset, built.TagsOffset);
  EXPECT_EQ(map.Index.MetaCount, static_cast<std::int32_t>(built.TagOffsets.size()));
  EXPECT_THAT(map.Objects.Offset, ElementsAreArray(built.TagOffsets));
}

TEST(MapTest, ReadsAWholeMapFromAFile) {
  testing::TempDir dir;
  std::string path = dir.File("small.map");
  BuiltMap built = SmallMap();
  testing::WriteMapFile(path, built);

  Map map(path);
  EXPECT_EQ(map.FilePath, path);
  ExpectMatches(map, built);
  EXPECT_EQ(map.Index.ConstantMagic, 0x1000 + 2048 + 32);
  EXPECT_EQ(map.Header.Signature, 0x666f6f74);  // "foot"
  EXPECT_THAT(map.Objects.Class, ElementsAre("scnr", "bitm", "snd!"));
  EXPECT_THAT(map.Objects.Identifier, ElementsAre(-527564800, -527499263, -527433726));
  EXPECT_THAT(map.Objects.Size, ElementsAre(0x4800, 0x10000, 0x1000));
  EXPECT_THAT(map.Objects.Name, ElementsAre("levels\\test\\x", "", "sound\\gr\xc3\xbcn"));
  // The first tag's data sits at the meta region's start, which the secondary magic finds.
  EXPECT_EQ(map.Objects.Offset[0] - map.SecondaryMagic,
            map.Header.IndexOffset + map.Header.MetaStart);
}

TEST(MapTest, EveryWayOfOpeningReadsTheSame) {
  testing::TempDir dir;
  std::string path = dir.File("same.map");
  BuiltMap built = SmallMap();
  testing::WriteMapFile(path, built);

  MemoryStream memory(built.FileBytes);
  BinaryReader br(memory);
  // The reader is left in the middle of the data on purpose: the constructor has to seek for
  // itself and not read from the current position.
  memory.SetPosition(999);
  // All three maps are built before the first is checked. The last takes its bytes from memory, so
  // there the path only serves as the value of FilePath.
  for (const Map& map : {Map(path), Map(path, FileMode::Open, FileAccess::Read), Map(path, br)}) {
    ExpectMatches(map, built);
    EXPECT_EQ(map.FilePath, path);
  }
}

TEST(MapTest, StoresThePathAsGiven) {
  testing::TempDir dir;
  testing::WriteMapFile(dir.File("m.map"), SmallMap());
  std::string unnormalised = dir.Path() + "/./sub/../m.map";
  // The folder must exist before the map is opened, because a path through "sub/.." may not
  // resolve without it.
  std::filesystem::create_directory(dir.File("sub"));
  EXPECT_EQ(Map(unnormalised).FilePath, unnormalised);
}

TEST(MapTest, MissingPathIsCreatedEmptyThenFailsAtTheFirstRead) {
  testing::TempDir dir;
  std::string path = dir.File("missing.map");
  // The first read is at offset 8, so an empty file already fails there. The file made by the open
  // stays behind after the exception.
  EXPECT_THAT([&] { Map map(path); },
              ::testing::ThrowsMessage<EndOfStreamError>(
                  path + ": end of stream reading 4 bytes at offset 8 (the file is 0 bytes)"));
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  std::string other = dir.File("other.map");
  // Asking for an existing file with read access must not create one, unlike the constructor that
  // takes only a path.
  EXPECT_THROW(Map(other, FileMode::Open, FileAccess::Read), OpenError);
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST(MapTest, ReadingChangesNeitherTheBytesNorTheModificationTime) {
  testing::TempDir dir;
  std::string path = dir.File("kept.map");
  testing::WriteMapFile(path, SmallMap());
  // A time far in the past makes any later write visible, even one within the clock's resolution.
  // The value is then read back, so the comparison uses what the file system really stored.
  testing::SetModificationTime(path, 1000000000);
  std::int64_t mtime = testing::ModificationTime(path);
  Bytes before = testing::ReadFile(path);

  Map map(path);
  Map again(path, FileMode::Open, FileAccess::Read);

  EXPECT_EQ(testing::ModificationTime(path), mtime);
  EXPECT_EQ(testing::ReadFile(path), before);
}

TEST(MapTest, TheFileIsClosedHoweverTheConstructorEnds) {
  testing::TempDir dir;
  std::string good = dir.File("good.map");
  std::string bad = dir.File("bad.map");
  testing::WriteMapFile(good, SmallMap());
  testing::WriteFile(bad, Bytes(723, 0));
  // The count is taken after the files are written, and compared once each map in the loop has
  // been destroyed. Twenty rounds of one success and two failures make even a single leaked handle
  // per round add up.
  int before = testing::OpenFileCount();
  for (int i = 0; i < 20; ++i) {
    Map map(good);
    // The braces matter: Map(bad) as a statement would declare a variable named bad instead of
    // opening the file.
    EXPECT_THROW(Map{bad}, EndOfStreamError);
    EXPECT_THROW(Map(dir.Path()), OpenError);
  }
  EXPECT_EQ(testing::OpenFileCount(), before);
}

// Paths that name no map file: each fails with an error of its own kind, and nothing waits.
TEST(MapTest, PathsThatAreNotMapFilesFailClearly) {
  testing::TempDir dir;
  struct Case {
    std::string Path;
    std::string ReadWriteKind;
    std::string ReadOnlyKind;
  };
  std::vector<Case> cases = {
      {dir.Path(), "open", "open"},
      {testing::NullDevice(), "not seekable", "not seekable"},
      {"", "open", "open"},
  };
  std::string fifo = dir.File("fifo");
  // The case is added only where the system could make a FIFO.
  if (testing::MakeFifo(fifo)) cases.push_back({fifo, "not seekable", "not seekable"});
#ifndef _WIN32  // making symbolic links on Windows needs a privilege tests do not have
  // The link points to itself, so following it never reaches a file.
  std::string loop = dir.File("loop");
  std::filesystem::create_symlink(loop, loop);
  cases.push_back({loop, "open", "open"});
  // The link's target is in a folder that does not exist, so nothing is created.
  std::string dangling = dir.File("dangling");
  std::filesystem::create_symlink(dir.File("nowhere/x.map"), dangling);
  cases.push_back({dangling, "open", "open"});
#endif

  // An exception of another type is not caught here and fails the test by itself; "none" means
  // that the open succeeded, which no case expects.
  auto kindOf = [](const std::function<void()>& open) -> std::string {
    try {
      open();
    } catch (const OpenError&) {
      return "open";
    } catch (const NotSeekableError&) {
      return "not seekable";
    }
    return "none";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(kindOf([&] { Map map(c.Path); }), c.ReadWriteKind);
    EXPECT_EQ(kindOf([&] { Map map(c.Path, FileMode::Open, FileAccess::Read); }), c.ReadOnlyKind);
  }
}

// Each damaged map fails with its own kind at the place its damage is.
TEST(MapTest, DamagedMapsFailWithTheirKindAndOffset) {
  BuiltMap built = SmallMap();
  const auto tagsAt = static_cast<std::size_t>(built.TagsOffset);
  const auto indexAt = static_cast<std::size_t>(built.IndexOffset);
  struct Case {
    const char* What;
    std::function<void(Bytes&)> Damage;
    std::string Kind;
    std::string Message;
  };
  // The stored tag table address is the file offset plus the primary magic, so adding 1 << 20 to
  // the magic puts the table at 1048576. The failing read is 8 bytes into the first entry, at
  // 1048584, and comes before the entries are read in turn, hence "4 bytes" and not "tag entry" in
  // its message. Cutting the file at tagsAt + 20 leaves entry 0 whole and only 4 of entry 1's 16
  // bytes. In the 723-byte file, the read at 720 lacks one byte.
  const std::vector<Case> kCases = {
      {"723-byte file", [](Bytes& b) { b.resize(723); }, "end of stream",
       "reading 4 bytes at offset 720 (the file is 723 bytes)"},
      {"negative index offset", [](Bytes& b) { PutInt32(b, 0x10, -4); }, "out of range",
       "cannot seek to offset -4"},
      {"index header past the end", [](Bytes& b) { PutInt32(b, 0x10, 1 << 30); }, "end of stream",
       "reading 4 bytes at offset 1073741824"},
      {"tag table wholly past the end",
       [&](Bytes& b) { PutInt32(b, indexAt + 8, built.PrimaryMagic + (1 << 20)); }, "end of stream",
       "reading 4 bytes at offset 1048584"},
      {"negative count", [&](Bytes& b) { PutInt32(b, indexAt + 24, -3); }, "array creation",
       "cannot create the tag arrays for -3 tags"},
      {"count far beyond the file", [&](Bytes& b) { PutInt32(b, indexAt + 24, INT32_MAX); },
       "end of stream", "reading tag entry"},
      {"later entries past the end", [&](Bytes& b) { b.resize(tagsAt + 20); }, "end of stream",
       "reading tag entry 1 of 3 at offset " + std::to_string(tagsAt + 16)},
      {"name table past the end", [&](Bytes& b) { PutInt32(b, 0x2C4, 1 << 24); }, "end of stream",
       "reading a character at offset 16777216"},
      {"negative name table offset", [&](Bytes& b) { PutInt32(b, 0x2C4, -1); }, "out of range",
       "cannot seek to offset -1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.What);
    // Each case damages its own copy, so no damage carries over to the next.
    Bytes bytes = built.FileBytes;
    c.Damage(bytes);
    MemoryStream stream(bytes, "damaged.map");
    BinaryReader br(stream);
    // This stays "none" if the map reads without an exception, and the comparison after the
    // handlers then fails.
    std::string kind = "none";
    try {
      Map map("damaged.map", br);
    } catch (const EndOfStreamError& error) {
      kind = "end of stream";
      EXPECT_THAT(error.what(), HasSubstr(c.Message));
    } catch (const OutOfRangeError& error) {
      kind = "out of range";
      EXPECT_THAT(error.what(), HasSubstr(c.Message));
    } catch (const ArrayCreationError& error) {
      kind = "array creation";
      EXPECT_THAT(error.what(), HasSubstr(c.Message));
    }
    EXPECT_EQ(kind, c.Kind);
  }
}

}  // namespace
}  // namespace Quorvel
