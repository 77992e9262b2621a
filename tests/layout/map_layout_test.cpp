// The layout of built maps, in-process: each region where the reader consumed it, the gaps
// no region covers, and the overlaps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/map/format.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

using testing::BuiltMap;

// The stream ends with this function, so callers use the layout after its source is gone.
MapLayout LayoutOf(const BuiltMap& map) {
  MemoryStream stream(map.FileBytes, "built.map");
  return ReadLayout(stream, "built.map");
}

// Lists where each entry starts. End(), one past the last entry, is not among them, so the tests
// check it separately.
std::vector<std::int64_t> EntryStarts(const MapLayout& layout) {
  std::vector<std::int64_t> starts;
  for (std::size_t i = 0; i < layout.EntryOffsets.Count(); ++i) {
    starts.push_back(layout.EntryOffsets[i]);
  }
  return starts;
}

// Puts name, start and length in one string, so that a single comparison checks all three and a
// failure shows them.
std::string Shown(const Region& r) {
  return RegionName(r) + " " + std::to_string(r.Start) + " " + std::to_string(r.Length);
}

TEST(MapLayoutTest, RegionsLieWhereTheReaderConsumedThem) {
  testing::MapBuilder builder;
  // The middle tag has neither data nor a name, so it takes no meta bytes and a single NUL among
  // the names.
  builder.AddTag({"scnr", 1, 4096, "levels\\a"})
      .AddTag({"bitm", 2, 0, ""})
      .AddTag({"bitm", 3, 512, "ui\\b"});
  BuiltMap map = builder.Build();
  // Gives the bytes exactly the length that FileSize states, so that FileLength can be compared
  // with it.
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize));
  MapLayout layout = LayoutOf(map);
  // Widened before adding, so that the sum is made in 64 bits.
  std::int64_t meta = std::int64_t{map.IndexOffset} + map.MetaStart;
  EXPECT_EQ(layout.FileLength, map.FileSize);
  EXPECT_EQ(Shown(layout.HeaderRegion()), "header 0 724");
  EXPECT_EQ(Shown(layout.IndexHeaderRegion()),
            "index-header " + std::to_string(map.IndexOffset) + " 28");
  // Three entries of 16 bytes each.
  EXPECT_EQ(Shown(layout.TagTableRegion()), "tag-table " + std::to_string(map.TagsOffset) + " 48");
  // "levels\a", "", "ui\b", each with its NUL.
  EXPECT_EQ(Shown(layout.NamesRegion()), "names " + std::to_string(map.FileTableOffset) + " 15");
  // The tags' data sizes added up: 4096 + 0 + 512.
  EXPECT_EQ(Shown(layout.MetaRegion()), "meta " + std::to_string(meta) + " 4608");
  EXPECT_EQ(EntryStarts(layout),
            (std::vector<std::int64_t>{map.TagsOffset, map.TagsOffset + 16, map.TagsOffset + 32}));
  EXPECT_EQ(layout.EntryOffsets.End(), map.TagsOffset + 48);

  LayoutAnalysis analysis = Analyse(layout);
  // Tags without data have no region.
  std::vector<std::string> tags;
  for (const Region& region : analysis.Regions) {
    if (region.Kind == RegionKind::Tag) tags.push_back(Shown(region));
  }
  // Tag 2 follows tag 0 directly, because tag 1 between them takes no bytes.
  EXPECT_THAT(tags, ::testing::ElementsAre("tag 0 " + std::to_string(meta) + " 4096",
                                           "tag 2 " + std::to_string(meta + 4096) + " 512"));
  // Asked for by number, the tag without data still has a region: length 0, at the place where tag
  // 2's data starts.
  EXPECT_EQ(Shown(layout.TagRegion(1)), "tag 1 " + std::to_string(meta + 4096) + " 0");
  EXPECT_THAT(analysis.Overlaps, ::testing::IsEmpty());
  ASSERT_FALSE(analysis.Gaps.empty());
  // After the header up to the index header, then the word of the index header not read.
  EXPECT_EQ(analysis.Gaps[0].Start, 724);
  EXPECT_EQ(analysis.Gaps[0].Length, map.IndexOffset - 724);
  EXPECT_EQ(analysis.Gaps[1].Start, map.IndexOffset + 28);
}

TEST(MapLayoutTest, OverlapsOfTheStructureAndOfTagsData) {
  testing::MapBuilder builder;
  builder.AddTag({"scnr", 1, 4096, "levels\\a"}).AddTag({"bitm", 2, 512, "ui\\b"});
  BuiltMap map = builder.Build();
  // The names read from the second entry on; tag 1's data over tag 0's.
  testing::PutInt32(map.FileBytes, MapFormat::kFileTableOffsetOffset, map.TagsOffset + 16);
  // The word 8 bytes into a 16-byte entry holds the tag's data offset. Moved to 100 past tag 0's
  // start, tag 1's 512 bytes lie at 100 to 611, wholly inside tag 0's 4096.
  testing::PutInt32(map.FileBytes, static_cast<std::size_t>(map.TagsOffset) + 16 + 8,
                    map.TagOffsets[0] + 100);
  LayoutAnalysis analysis = Analyse(LayoutOf(map));
  ASSERT_EQ(analysis.Overlaps.size(), 2u);
  // The structure's overlap comes before those between tags.
  const Overlap& structure = analysis.Overlaps[0];
  EXPECT_EQ(structure.Start, map.TagsOffset + 16);
  EXPECT_EQ(RegionName(structure.First), "tag-table");
  EXPECT_EQ(RegionName(structure.Second), "names");
  const Overlap& data = analysis.Overlaps[1];
  EXPECT_EQ(data.Start, std::int64_t{map.IndexOffset} + map.MetaStart + 100);
  EXPECT_EQ(data.Length, 512);
  EXPECT_EQ(RegionName(data.First), "tag 0");
  EXPECT_EQ(RegionName(data.Second), "tag 1");
}

TEST(MapLayoutTest, TextsThatAreNotAsciiAreCheckedAtTheirOwnBytes) {
  testing::MapBuilder builder;
  // The names take 6 bytes ("é" is two, plus the NUL) and 9 (three for U+FFFD, five for " fine",
  // one NUL). The second holds a genuine U+FFFD, which must not pass for a decoding error.
  builder.AddTag({"bitm", 1, 0, "caf\u00e9"})
      .AddTag({"bitm", 2, 0, "\xef\xbf\xbd fine"})
      .AddTag({"bitm", 3, 0, "ab"})
      .AddTag({"bitm", 4, 0, "last"});
  BuiltMap map = builder.Build();
  // Tag 1's class code: "\xc3\xa9" (é) in its first two bytes: the code takes five bytes, and
  // the entries after it move by one. Tag 2's name "ab" becomes "a\xff".
  std::size_t entry1 = static_cast<std::size_t>(map.TagsOffset) + 16;
  // Only one byte is inserted; the next line overwrites the old 'b' with the second half of "é".
  // The code is then é, i, t, m: four characters in five bytes.
  map.FileBytes.insert(map.FileBytes.begin() + static_cast<long>(entry1), 0xc3);
  map.FileBytes[entry1 + 1] = 0xa9;
  // The insertion moved the names by one, so the header's offset has to follow.
  std::int32_t names = map.FileTableOffset + 1;
  testing::PutInt32(map.FileBytes, MapFormat::kFileTableOffsetOffset, names);
  // Skips the first two names, 6 and 9 bytes with their NULs.
  std::size_t name2 = static_cast<std::size_t>(names) + 6 + 9;
  map.FileBytes[name2 + 1] = 0xff;

  MapLayout layout = LayoutOf(map);
  EXPECT_EQ(EntryStarts(layout),
            (std::vector<std::int64_t>{map.TagsOffset, map.TagsOffset + 16, map.TagsOffset + 33,
                                       map.TagsOffset + 49}));
  EXPECT_EQ(layout.EntryOffsets.End(), map.TagsOffset + 65);
  // Four entries of 16 bytes and the one extra byte of the class code.
  EXPECT_EQ(layout.TagTableRegion().Length, 65);
  // The class code with "é" and the name with the real U+FFFD are well-formed, so only tag 2 is
  // listed.
  ASSERT_EQ(layout.BadTexts.size(), 1u);
  EXPECT_EQ(layout.BadTexts[0].Number, 2u);
  EXPECT_TRUE(layout.BadTexts[0].InName);
  EXPECT_TRUE(layout.BadTexts[0].IllFormed);
  // The offset is that of the name's start, though the bad byte is the one after it.
  EXPECT_EQ(layout.BadTexts[0].Offset, static_cast<std::int64_t>(name2));
}

TEST(MapLayoutTest, EveryPairOfTagsSharingBytesIsAnOverlap) {
  // Tag 0 covers 1 and 2, which share bytes too: three pairs.
  testing::MapBuilder builder;
  for (int i = 0; i < 3; ++i) builder.AddTag({"bitm", i, 100, "t" + std::to_string(i)});
  BuiltMap map = builder.Build();
  // The data then lies at 0 to 99, 10 to 109 and 20 to 119 from tag 0's start. Tags 0 and 1 share
  // 90 bytes, 0 and 2 share 80, 1 and 2 share 90.
  for (std::int32_t i = 0; i < 3; ++i) {
    testing::PutInt32(map.FileBytes, static_cast<std::size_t>(map.TagsOffset + 16 * i + 8),
                      map.TagOffsets[0] + (i == 0 ? 0 : 10 * i));
  }
  MapLayout layout = LayoutOf(map);
  std::vector<std::string> pairs;
  for (const Overlap& o : Analyse(layout).Overlaps) {
    pairs.push_back(RegionName(o.First) + "/" + RegionName(o.Second) + " " +
                    std::to_string(o.Length));
  }
  EXPECT_THAT(pairs, ::testing::ElementsAre("tag 0/tag 1 90", "tag 0/tag 2 80", "tag 1/tag 2 90"));
  // The second argument caps the tag overlaps that are listed. The other two are still counted, so
  // listed and omitted again make three.
  LayoutAnalysis capped = Analyse(layout, 1);
  EXPECT_EQ(capped.Overlaps.size(), 1u);
  EXPECT_EQ(capped.OmittedTagOverlaps, 2u);
}

TEST(MapLayoutTest, AMapThatCannotBeReadThrowsAsMapDoes) {
  // One byte short of the 724-byte header, so its last word cannot be read.
  MemoryStream cut(testing::Bytes(723, 0), "cut.map");
  EXPECT_THROW(ReadLayout(cut, "cut.map"), EndOfStreamError);
}

}  // namespace
}  // namespace Quorvel
