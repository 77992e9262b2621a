// The checks, in-process, on maps built consistent and then damaged in one known way: each
// damage gives its finding (check, severity, offset, the tags concerned) and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "quorvel/check/map_check.hpp"
#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/text/visible_text.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

using testing::BuiltMap;
using testing::PutBytes;
using testing::PutInt32;

// Builds maps in memory, overwrites chosen header fields, tag entries or names in their bytes, and
// compares what CheckMap reports with what each damage should give. Entry and FileOffset turn a
// tag number into a position in the file, and Findings wraps the bytes in a MemoryStream and runs
// the checks. Damage has to be done before that call. Some cases patch several fields, because one
// changed number alone would set off a second check as well.
testing::MapBuilder Consistent() { return testing::ConsistentMap(); }

// Position of a byte in a tag's 16-byte entry of the tag table. The tests write the class code at
// field 0, the identifier at 4, the data's offset at 8 and its size at 12, so Entry(m, 2, 8) is
// TagsOffset + 40.
std::size_t Entry(const BuiltMap& map, std::size_t tag, std::size_t field = 0) {
  return static_cast<std::size_t>(map.TagsOffset) + 16 * tag + field;
}
// A stored data offset is the file offset plus SecondaryMagic; taking the magic away gives the
// position that a finding's Offset uses.
std::int64_t FileOffset(const BuiltMap& map, std::size_t tag) {
  return map.TagOffsets[tag] - map.SecondaryMagic;
}

// Takes the map by value, so the resize leaves the caller's copy alone. The header's FileSize
// stays as it is: a change of 0 brings the bytes to exactly that length, -10 leaves the file 10
// bytes short of it, and 100 adds 100 bytes beyond it.
std::vector<Finding> Findings(BuiltMap map, std::int64_t lengthChange) {
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize + lengthChange));
  MemoryStream stream(map.FileBytes, "built.map");
  return CheckMap(stream, "built.map").Findings;
}

TEST(MapCheckTest, EachDamageGivesItsFindingAlone) {
  struct Case {
    const char* Check;
    Severity Level;
    std::vector<std::size_t> Tags;
    // Damages the map; returns the finding's offset, and sets the file's length change.
    std::function<std::int64_t(BuiltMap&, std::int64_t&)> Damage;
  };
  const std::vector<Case> kCases = {
      {"past-end",
       Severity::Error,
       {},
       [](BuiltMap& m, std::int64_t&) {
         // The region starts at IndexOffset + MetaStart, so a size equal to the whole file's makes
         // it end that many bytes past the end of the file. The finding points at the region's
         // start.
         PutInt32(m.FileBytes, MapFormat::kMetaSizeOffset, static_cast<std::int32_t>(m.FileSize));
         return std::int64_t{m.IndexOffset} + m.MetaStart;
       }},
      {"cut",
       Severity::Error,
       {},
       [](BuiltMap& m, std::int64_t& change) {
         // The meta region ends 10 bytes early, as the file does.
         change = -10;
         PutInt32(m.FileBytes, MapFormat::kMetaSizeOffset,
                  static_cast<std::int32_t>(m.FileSize - m.IndexOffset - m.MetaStart - 10));
         // Tag 4 gets 54 bytes so that its data stops within the shortened region; running past
         // the new end would be a second finding.
         PutInt32(m.FileBytes, Entry(m, 4, 12), 54);
         return m.FileSize - 10;
       }},
      {"names-past-table",
       Severity::Error,
       {},
       [](BuiltMap& m, std::int64_t&) {
         PutInt32(m.FileBytes, MapFormat::kFileTableSizeOffset, 5);
         return std::int64_t{m.FileTableOffset} + 5;
       }},
      {"negative-size",
       Severity::Error,
       {1},
       [](BuiltMap& m, std::int64_t&) {
         PutInt32(m.FileBytes, Entry(m, 1, 12), -5);
         return static_cast<std::int64_t>(Entry(m, 1));
       }},
      {"longer",
       Severity::Warning,
       {},
       [](BuiltMap& m, std::int64_t& change) {
         change = 100;
         // The meta region grows by the same 100 bytes, up to the new end, which leaves the
         // header's FileSize as the number that disagrees.
         PutInt32(m.FileBytes, MapFormat::kMetaSizeOffset,
                  static_cast<std::int32_t>(m.FileSize - m.IndexOffset - m.MetaStart + 100));
         return m.FileSize;
       }},
      {"count-mismatch",
       Severity::Warning,
       {},
       [](BuiltMap& m, std::int64_t&) {
         PutInt32(m.FileBytes, MapFormat::kFileCountOffset, 99);
         return MapFormat::kFileCountOffset;
       }},
      {"outside-meta",
       Severity::Warning,
       {2},
       [](BuiltMap& m, std::int64_t&) {
         // Tag 2's data in the unused bytes after the header.
         PutInt32(m.FileBytes, Entry(m, 2, 8), 1000 + m.SecondaryMagic);
         return std::int64_t{1000};
       }},
      {"data-overlap",
       Severity::Warning,
       {0, 1},
       [](BuiltMap& m, std::int64_t&) {
         PutInt32(m.FileBytes, Entry(m, 1, 8), m.TagOffsets[0] + 100);
         return FileOffset(m, 0) + 100;
       }},
      {"duplicate-id",
       Severity::Warning,
       {0, 2},
       [](BuiltMap& m, std::int64_t&) {
         // 100 is tag 0's identifier. Both tags are listed, but the finding points at the later
         // entry.
         PutInt32(m.FileBytes, Entry(m, 2, 4), 100);
         return static_cast<std::int64_t>(Entry(m, 2));
       }},
      {"duplicate-name",
       Severity::Warning,
       {1, 5},
       [](BuiltMap& m, std::int64_t&) {
         // A sixth tag repeats tag 1's name. It needs an entry and a name of its own, so the whole
         // map is replaced and Entry below works from the new one.
         m = Consistent().AddTag({"bitm", 105, 64, "ui\\b"}).Build();
         return static_cast<std::int64_t>(Entry(m, 5));
       }},
      {"bad-text",
       Severity::Warning,
       {1},
       [](BuiltMap& m, std::int64_t&) {
         std::size_t name = static_cast<std::size_t>(m.FileTableOffset) + 9;  // tag 1's
         // 0xFF occurs nowhere in well-formed UTF-8. The finding gives the name's first byte, not
         // the bad one.
         PutBytes(m.FileBytes, name + 1, "\xff");
         return static_cast<std::int64_t>(name);
       }},
      {"bad-text",
       Severity::Warning,
       {3},
       [](BuiltMap& m, std::int64_t&) {
         PutBytes(m.FileBytes, Entry(m, 3, 1), "\x01");
         return static_cast<std::int64_t>(Entry(m, 3));
       }},
      {"bad-text",
       Severity::Warning,
       {3},
       [](BuiltMap& m, std::int64_t&) {
         // The string is built with a count because a bare NUL literal would convert to an empty
         // string and write nothing.
         PutBytes(m.FileBytes, Entry(m, 3, 2), std::string(1, '\0'));  // a NUL in a class code
         return static_cast<std::int64_t>(Entry(m, 3));
       }},
      {"tag-over-structure",
       Severity::Error,
       {2},
       [](BuiltMap& m, std::int64_t&) {
         // Tag 2's 16 bytes over the tag table's first entry; inside the meta region too,
         // which is made to start there.
         std::int32_t metaStart = m.TagsOffset - m.IndexOffset;
         PutInt32(m.FileBytes, MapFormat::kMetaStartOffset, metaStart);
         PutInt32(m.FileBytes, MapFormat::kMetaSizeOffset,
                  static_cast<std::int32_t>(m.FileSize - m.TagsOffset));
         // The magic follows from tag 0 lying at the meta start, so moving that start changes it.
         // Tag 2's offset must be stored with the new magic; with the old one its data would land
         // elsewhere in the file.
         std::int32_t secondary = m.TagOffsets[0] - m.TagsOffset;  // tag 0 at the meta start
         PutInt32(m.FileBytes, Entry(m, 2, 8), m.TagsOffset + secondary);
         PutInt32(m.FileBytes, Entry(m, 2, 12), 16);
         // Under the new magic tag 0 would itself begin on the tag table. Tags without bytes cover
         // nothing, so these three add no findings of their own.
         for (std::size_t tag : {0, 1, 4}) PutInt32(m.FileBytes, Entry(m, tag, 12), 0);
         return std::int64_t{m.TagsOffset};
       }},
      {"bad-file-size",
       Severity::Error,
       {},
       [](BuiltMap& m, std::int64_t&) {
         // FileSize 100, the file as long as ever: bad-file-size replaces longer.
         PutInt32(m.FileBytes, MapFormat::kFileSizeOffset, 100);
         return MapFormat::kFileSizeOffset;
       }},
      {"negative-size",
       Severity::Error,
       {},
       [](BuiltMap& m, std::int64_t&) {
         // MetaSize -1: the meta region is empty; no tag has data to lie outside it.
         PutInt32(m.FileBytes, MapFormat::kMetaSizeOffset, -1);
         for (std::size_t tag = 0; tag < 5; ++tag) PutInt32(m.FileBytes, Entry(m, tag, 12), 0);
         return MapFormat::kMetaSizeOffset;
       }},
  };
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(std::string(c.Check) + " " + std::to_string(i));
    BuiltMap map = Consistent().Build();
    std::int64_t change = 0;
    // Damage sets the length change, so it has to run before Findings is called. A freshly built
    // map per case keeps one damage out of the next.
    std::int64_t offset = c.Damage(map, change);
    std::vector<Finding> findings = Findings(map, change);
    ASSERT_EQ(findings.size(), 1u) << findings[0].Check << ": " << findings[0].Message;
    EXPECT_EQ(findings[0].Check, c.Check) << findings[0].Message;
    EXPECT_EQ(findings[0].Level, c.Level);
    EXPECT_EQ(SeverityOf(c.Check), c.Level);  // the severity a program is told in advance
    EXPECT_EQ(findings[0].Offset, offset);
    EXPECT_EQ(findings[0].Tags, c.Tags);
  }
}

TEST(MapCheckTest, EveryCheckHasASeverityAndAnUnknownNameIsRefused) {
  for (std::string_view check : CheckNames()) {
    SCOPED_TRACE(std::string(check));
    EXPECT_NO_THROW(SeverityOf(check));
  }
  try {
    SeverityOf("past_end");
    FAIL() << "no ArgumentError";
  } catch (const ArgumentError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("past-end, cut"));
  }
}

// Tags of 100 bytes, each at `starts[i]` from the meta region's start.
BuiltMap Overlapping(const std::vector<std::int32_t>& starts) {
  testing::MapBuilder builder;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    builder.AddTag({"bitm", static_cast<std::int32_t>(i), 100, "t" + std::to_string(i)});
  }
  BuiltMap map = builder.Build();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    PutInt32(map.FileBytes, Entry(map, i, 8), map.TagOffsets[0] + starts[i]);
  }
  return map;
}

TEST(MapCheckTest, EveryOverlappingPairIsFound) {
  // Tag 0 covers 1 and 2; 1 and 2 share bytes too: three pairs, each at its first shared byte.
  BuiltMap map = Overlapping({0, 10, 20});
  std::vector<std::string> pairs;
  for (const Finding& f : Findings(map, 0)) {
    if (f.Check != "data-overlap") continue;
    // Offsets are counted from tag 0's data. The tags cover 0 to 100, 10 to 110 and 20 to 120, so
    // 1 and 2 first meet at 20, where the later one starts.
    pairs.push_back(std::to_string(f.Offset - FileOffset(map, 0)) + " " +
                    ::testing::PrintToString(f.Tags));
  }
  EXPECT_THAT(pairs, ::testing::ElementsAre("10 { 0, 1 }", "20 { 0, 2 }", "20 { 1, 2 }"));
}

TEST(MapCheckTest, TheCapListsSomeAndCountsEveryOne) {
  BuiltMap map = Overlapping(std::vector<std::int32_t>(6, 0));  // 15 pairs at one offset
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize));
  MemoryStream stream(map.FileBytes, "built.map");
  MapLayout layout = ReadLayout(stream, "built.map");
  CheckOptions options;
  options.MaxPerCheck = 4;
  CheckReport report = CheckMap(layout, Analyse(layout), options);
  std::vector<const Finding*> overlaps;
  for (const Finding& f : report.Findings) {
    if (f.Check == "data-overlap") overlaps.push_back(&f);
  }
  // Four pairs are listed up to the cap, and a fifth finding stands for the other 15 - 4 = 11.
  // Stopping here on a wrong count keeps index 4 valid below.
  ASSERT_EQ(overlaps.size(), 5u);
  EXPECT_EQ(overlaps[4]->Omitted, 11u);
  EXPECT_THAT(overlaps[4]->Tags, ::testing::IsEmpty());
  EXPECT_EQ(overlaps[4]->Message, "11 more data-overlap findings are not listed");
  EXPECT_EQ(report.Warnings, 15u);  // every pair, listed or not
  options.Selected = {"duplicate-id"};
  EXPECT_THAT(CheckMap(layout, Analyse(layout), options).Findings, ::testing::IsEmpty());
  options.Selected = {};
  options.Ignored = {"data-overlap"};
  options.MaxPerCheck = 0;
  // The 15 warnings were all overlaps, so this expects 0: an ignored check is not counted, while
  // findings left out by the cap are.
  EXPECT_EQ(CheckMap(layout, Analyse(layout), options).Warnings, report.Warnings - 15);
}

TEST(MapCheckTest, NamesAreDuplicatesByTheirBytes) {
  // Two names whose bytes differ, both ill-formed in the same place: one text, two names.
  testing::MapBuilder builder;
  builder.AddTag({"bitm", 1, 0, "ab"}).AddTag({"bitm", 2, 0, "ab"}).AddTag({"bitm", 3, 0, "ab"});
  BuiltMap map = builder.Build();
  auto names = static_cast<std::size_t>(map.FileTableOffset);
  // Each name takes three bytes with its NUL, so 1, 4 and 7 are the second letters. As decoded
  // text the three names would look alike; as bytes, tags 0 and 2 match and tag 1 does not.
  PutBytes(map.FileBytes, names + 1, "\xff");
  PutBytes(map.FileBytes, names + 4, "\xfe");
  PutBytes(map.FileBytes, names + 7, "\xff");
  std::vector<std::vector<std::size_t>> duplicates;
  for (const Finding& f : Findings(map, 0)) {
    if (f.Check == "duplicate-name") duplicates.push_back(f.Tags);
  }
  EXPECT_THAT(duplicates, ::testing::ElementsAre(std::vector<std::size_t>{0, 2}));
}

TEST(MapCheckTest, AConsistentMapHasNoFindingAndAnUnreadableOneThrows) {
  EXPECT_THAT(Findings(Consistent().Build(), 0), ::testing::IsEmpty());
  MemoryStream cut(testing::Bytes(723, 0), "cut.map");
  EXPECT_THROW(CheckMap(cut, "cut.map"), EndOfStreamError);
}

TEST(MapCheckTest, MessagesNameBothTagsAndEscapeControlCharacters) {
  testing::MapBuilder builder;
  builder.AddTag({"bitm", 1, 100, "first\x1b[2J"}).AddTag({"bitm", 2, 100, "second"});
  BuiltMap map = builder.Build();
  PutInt32(map.FileBytes, Entry(map, 1, 8), map.TagOffsets[0]);
  std::vector<std::string> messages;
  for (const Finding& finding : Findings(map, 0)) {
    messages.push_back(std::string(finding.Check) + ": " + finding.Message);
  }
  EXPECT_THAT(messages,
              ::testing::UnorderedElementsAre(
                  "bad-text: tag 0 (first\\u{1b}[2J): its name holds a control character",
                  "data-overlap: tag 0 (first\\u{1b}[2J)'s data and tag 1 (second)'s data "
                  "share 100 bytes from " +
                      HexText(FileOffset(map, 0))));
}

}  // namespace
}  // namespace Quorvel
