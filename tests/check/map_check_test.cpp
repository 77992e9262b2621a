// The checks, in-process, on maps built consistent and then damaged in one known way: each
// damage gives its finding (check, severity, offset, the tags concerned) and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "quorvel/check/map_check.hpp"
#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/text/visible_text.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

using testing::BuiltMap;
using testing::PutBytes;
using testing::PutInt32;

testing::MapBuilder Consistent() { return testing::ConsistentMap(); }

std::size_t Entry(const BuiltMap& map, std::size_t tag, std::size_t field = 0) {
  return static_cast<std::size_t>(map.TagsOffset) + 16 * tag + field;
}
std::int64_t FileOffset(const BuiltMap& map, std::size_t tag) {
  return map.TagOffsets[tag] - map.SecondaryMagic;
}

std::vector<Finding> Findings(BuiltMap map, std::int64_t lengthChange) {
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize + lengthChange));
  MemoryStream stream(map.FileBytes, "built.map");
  return CheckMap(stream, "built.map");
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
         PutInt32(m.FileBytes, Entry(m, 2, 4), 100);
         return static_cast<std::int64_t>(Entry(m, 2));
       }},
      {"duplicate-name",
       Severity::Warning,
       {1, 5},
       [](BuiltMap& m, std::int64_t&) {
         m = Consistent().AddTag({"bitm", 105, 64, "ui\\b"}).Build();
         return static_cast<std::int64_t>(Entry(m, 5));
       }},
      {"bad-text",
       Severity::Warning,
       {1},
       [](BuiltMap& m, std::int64_t&) {
         std::size_t name = static_cast<std::size_t>(m.FileTableOffset) + 9;  // tag 1's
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
  };
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(std::string(c.Check) + " " + std::to_string(i));
    BuiltMap map = Consistent().Build();
    std::int64_t change = 0;
    std::int64_t offset = c.Damage(map, change);
    std::vector<Finding> findings = Findings(map, change);
    ASSERT_EQ(findings.size(), 1u) << findings[0].Check << ": " << findings[0].Message;
    EXPECT_STREQ(findings[0].Check, c.Check) << findings[0].Message;
    EXPECT_EQ(findings[0].Level, c.Level);
    EXPECT_EQ(findings[0].Offset, offset);
    EXPECT_EQ(findings[0].Tags, c.Tags);
  }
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
  EXPECT_THAT(messages, ::testing::UnorderedElementsAre(
                            "bad-text: tag 0 (first\\x1b[2J): its name holds a control character",
                            "data-overlap: tag 0 (first\\x1b[2J)'s data and tag 1 (second)'s data "
                            "share 100 bytes from " +
                                HexText(FileOffset(map, 0))));
}

}  // namespace
}  // namespace Quorvel
