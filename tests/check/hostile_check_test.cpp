// The checks on crafted maps: shapes that once made a check slow (one hash chain for every
// name, clustered identifiers) or its output huge (long names), at sizes that show the growth,
// with the exact counts they must give; and the cap, which lists the first findings of each
// check by offset whatever order the check meets them in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quorvel/check/map_check.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/map/format.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

using testing::BuiltMap;
using testing::MapBuilder;
using testing::PutBytes;
using testing::PutInt32;

std::size_t Entry(const BuiltMap& map, std::size_t tag, std::size_t field = 0) {
  return static_cast<std::size_t>(map.TagsOffset) + 16 * tag + field;
}

CheckReport Check(BuiltMap map, std::size_t maxPerCheck) {
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize));
  MemoryStream stream(map.FileBytes, "crafted.map");
  MapLayout layout = ReadLayout(stream, "crafted.map");
  CheckOptions options;
  options.MaxPerCheck = maxPerCheck;
  return CheckMap(layout, Analyse(layout, kNoTagOverlaps), options);
}

std::map<std::string, std::size_t> CountsOf(const CheckReport& report) {
  std::map<std::string, std::size_t> counts;
  for (const Finding& f : report.Findings) counts[std::string(f.Check)] += f.Omitted + !f.Omitted;
  return counts;
}

// Fourteen bytes of FF or FE by the bits of `bits`: names that differ in their bytes though
// each decodes to the same text, fourteen U+FFFD.
std::string SameTextName(std::size_t bits) {
  std::string name = "n";
  for (int b = 0; b < 14; ++b) name += (bits >> b & 1) ? '\xff' : '\xfe';
  return name;
}

// The inverse of an odd number modulo 2^32, by Newton's iteration.
std::uint32_t Inverse(std::uint32_t odd) {
  std::uint32_t x = odd;
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

struct Shape {
  const char* Name;
  // The map of `n` tags, and the count of each check's findings it must give.
  std::function<BuiltMap(std::size_t n, std::map<std::string, std::size_t>& expected)> Make;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"ill-formed names of one text, every tenth a repeat",
       [](std::size_t n, std::map<std::string, std::size_t>& expected) {
         MapBuilder builder;
         for (std::size_t i = 0; i < n; ++i) {
           std::size_t bits = i % 10 == 9 ? i - 1 : i;
           builder.AddTag({"bitm", static_cast<std::int32_t>(i), 0, SameTextName(bits)});
         }
         expected["bad-text"] = n;
         expected["duplicate-name"] = n / 10;
         return builder.Build();
       }},
      {"identifiers that share their low bits after the old table's multiplier",
       [](std::size_t n, std::map<std::string, std::size_t>& expected) {
         std::uint32_t inverse = Inverse(0x7F4A7C15u);  // the multiplier's low 32 bits
         MapBuilder builder;
         for (std::size_t i = 0; i < n; ++i) {
           auto j = static_cast<std::uint32_t>(i % 10 == 9 ? i - 1 : i);
           auto id = static_cast<std::int32_t>(j * inverse);
           builder.AddTag({"bitm", id, 0, "t" + std::to_string(i)});
         }
         expected["duplicate-id"] = n / 10;
         return builder.Build();
       }},
      {"class codes FF FF FF FF and FE FE FE FE, one name",
       [](std::size_t n, std::map<std::string, std::size_t>& expected) {
         MapBuilder builder;
         for (std::size_t i = 0; i < n; ++i) {
           builder.AddTag({i % 2 ? "\xff\xff\xff\xff" : "\xfe\xfe\xfe\xfe",
                           static_cast<std::int32_t>(i), 0, "same"});
         }
         expected["bad-text"] = n;
         expected["duplicate-name"] = n - 2;  // each class's first is no repeat
         return builder.Build();
       }},
      {"every tag at one offset",
       [](std::size_t n, std::map<std::string, std::size_t>& expected) {
         MapBuilder builder;
         for (std::size_t i = 0; i < n; ++i) {
           builder.AddTag({"bitm", static_cast<std::int32_t>(i), 16, "t" + std::to_string(i)});
         }
         BuiltMap map = builder.Build();
         for (std::size_t i = 1; i < n; ++i) {
           PutInt32(map.FileBytes, Entry(map, i, 8), map.TagOffsets[0]);
         }
         map.FileSize -= 16 * static_cast<std::int64_t>(n - 1);
         PutInt32(map.FileBytes, MapFormat::kFileSizeOffset,
                  static_cast<std::int32_t>(map.FileSize));
         PutInt32(map.FileBytes, MapFormat::kMetaSizeOffset, 16);
         expected["data-overlap"] = n * (n - 1) / 2;
         return map;
       }},
      {"every tag past the end",
       [](std::size_t n, std::map<std::string, std::size_t>& expected) {
         MapBuilder builder;
         for (std::size_t i = 0; i < n; ++i) {
           builder.AddTag({"bitm", static_cast<std::int32_t>(i), 16, "t" + std::to_string(i)});
         }
         BuiltMap map = builder.Build();
         for (std::size_t i = 1; i < n; ++i) {
           PutInt32(map.FileBytes, Entry(map, i, 8), map.TagOffsets[0] + 0x10000000);
         }
         expected["past-end"] = n - 1;
         expected["outside-meta"] = n - 1;
         expected["data-overlap"] = (n - 1) * (n - 2) / 2;
         return map;
       }},
  };
  return shapes;
}

TEST(HostileCheckTest, CraftedShapesGiveTheirCountsAtEverySize) {
  for (const Shape& shape : Shapes()) {
    for (std::size_t n : {100, 2000, 16000}) {
      SCOPED_TRACE(std::string(shape.Name) + ", " + std::to_string(n) + " tags");
      std::map<std::string, std::size_t> expected;
      BuiltMap map = shape.Make(n, expected);
      CheckReport report = Check(map, 100);
      EXPECT_EQ(CountsOf(report), expected);
      std::size_t total = 0;
      for (const auto& [check, count] : expected) total += count;
      EXPECT_EQ(report.Errors + report.Warnings, total);
      // At most the cap and one more per check, whatever the map holds.
      EXPECT_LE(report.Findings.size(), 101 * expected.size());
    }
  }
}

TEST(HostileCheckTest, MessagesQuoteAtMostTwoHundredCharactersOfAName) {
  const std::string longName(300000, 'L');
  MapBuilder builder;
  builder.AddTag({"bitm", 1, 16, longName})
      .AddTag({"bitm", 1, 16, longName})
      .AddTag({"bitm", 2, 16, longName + "\x1b"})
      .AddTag({"bi\x01m", 3, 0, longName + "\xc2\x9b"});
  BuiltMap map = builder.Build();
  for (std::size_t i = 1; i < 3; ++i) {
    PutInt32(map.FileBytes, Entry(map, i, 8), map.TagOffsets[0]);
  }
  CheckReport report = Check(map, 0);
  EXPECT_EQ(CountsOf(report),
            (std::map<std::string, std::size_t>{
                {"bad-text", 3}, {"data-overlap", 3}, {"duplicate-id", 1}, {"duplicate-name", 1}}));
  for (const Finding& f : report.Findings) {
    SCOPED_TRACE(f.Check);
    EXPECT_LE(f.Message.size(), 2 * (200 + 40) + 100);
    EXPECT_THAT(f.Message, ::testing::HasSubstr(std::string(200, 'L') + "\xe2\x80\xa6(300"));
  }
}

TEST(HostileCheckTest, BadTextFlagsEveryHiddenControlInNamesAndClassCodes) {
  struct Case {
    std::string Class;
    std::string Name;
    bool Flagged;
  };
  std::vector<Case> cases = {
      {"bitm",
       "csi\xc2\x9b"
       "2J",
       true},
      {"bitm", "c1\xc2\x80", true},
      {"bitm",
       "rtl\xe2\x80\xae"
       "gnp.exe",
       true},
      {"bitm", "isolate\xe2\x81\xa6", true},
      {"bitm", "mark\xe2\x80\x8f", true},
      {"bitm", "arabic mark\xd8\x9c", true},
      {"bitm", "del\x7f", true},
      {"b\xc2\x9bm", "fine", true},
      {"b\xe2\x80\xae", "fine", true},
      {"bitm", "nbsp\xc2\xa0 and \xe2\x80\xa9", false},
      {"bitm", "caf\xc3\xa9", false},
  };
  // Every place of an ASCII name eight bytes at a time is looked at, and only a byte below 0x20
  // or 0x7F is a control there.
  for (std::size_t at = 0; at < 19; ++at) {
    for (char byte : {'\x01', '\x1f', ' ', '~', '\x7f'}) {
      std::string name(19, 'n');
      name[at] = byte;
      cases.push_back({"bitm", name, byte < ' ' || byte == '\x7f'});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Class + " " + c.Name);
    MapBuilder builder;
    builder.AddTag({c.Class, 1, 0, c.Name});
    std::map<std::string, std::size_t> counts = CountsOf(Check(builder.Build(), 0));
    EXPECT_EQ(counts["bad-text"], c.Flagged ? 1u : 0u);
  }
}

// Maps whose checks meet their findings out of offset order, or more of them than a cap.
std::vector<std::pair<const char*, BuiltMap>> OutOfOrderMaps() {
  std::vector<std::pair<const char*, BuiltMap>> maps;
  {
    // Tag 1 over header, index header, tag table and names; tags 2 and 3 over the header and
    // the index header after it started: by offset they come between tag 1's findings.
    MapBuilder builder;
    for (int i = 0; i < 5; ++i) builder.AddTag({"bitm", i, 16, "t" + std::to_string(i)});
    BuiltMap m = builder.Build();
    auto place = [&](std::size_t tag, std::int32_t at, std::int32_t size) {
      PutInt32(m.FileBytes, Entry(m, tag, 8), at + m.SecondaryMagic);
      PutInt32(m.FileBytes, Entry(m, tag, 12), size);
    };
    place(1, 0, m.FileTableOffset + 40);
    place(2, 100, 10);
    place(3, m.IndexOffset + 2, 4);
    place(4, 50, m.IndexOffset);
    maps.emplace_back("tags over the structure", m);
  }
  {
    // The tag table read from the header itself: an entry's negative Size at 16, before
    // MetaSize's own finding at 24.
    MapBuilder builder;
    for (int i = 0; i < 5; ++i) builder.AddTag({"bitm", i, 0, "t" + std::to_string(i)});
    BuiltMap m = builder.Build();
    PutInt32(m.FileBytes, static_cast<std::size_t>(m.IndexOffset) + 8, m.PrimaryMagic);
    PutInt32(m.FileBytes, MapFormat::kMetaSizeOffset, -1);
    PutInt32(m.FileBytes, 0x1C, -7);
    PutInt32(m.FileBytes, 0x0C, -3);
    maps.emplace_back("a tag table in the header", m);
  }
  {
    // The names moved before the tag table: their faults come first by offset.
    MapBuilder builder;
    for (int i = 0; i < 6; ++i) builder.AddTag({"b\x01tm", i, 0, "n\x1b" + std::to_string(i)});
    BuiltMap m = builder.Build();
    auto names = static_cast<std::size_t>(m.FileTableOffset);
    std::size_t end = static_cast<std::size_t>(m.FileBytes.size());
    std::string bytes(m.FileBytes.begin() + static_cast<std::ptrdiff_t>(names),
                      m.FileBytes.begin() + static_cast<std::ptrdiff_t>(end));
    PutBytes(m.FileBytes, 1000, bytes);
    PutInt32(m.FileBytes, MapFormat::kFileTableOffsetOffset, 1000);
    maps.emplace_back("names before the tag table", m);
  }
  {
    // Pairs, repeats and strays of every kind, each more than a cap of three.
    MapBuilder builder;
    for (int i = 0; i < 8; ++i) builder.AddTag({"bitm", i % 3, 100, "t" + std::to_string(i % 4)});
    BuiltMap m = builder.Build();
    const std::int32_t starts[] = {0, 0, 10, 10, 20, 0x7000000, 0x7000010, -0x100};
    for (std::size_t i = 1; i < 8; ++i) {
      PutInt32(m.FileBytes, Entry(m, i, 8), m.TagOffsets[0] + starts[i]);
    }
    maps.emplace_back("pairs, repeats and strays", m);
  }
  return maps;
}

TEST(HostileCheckTest, ACapListsTheFirstFindingsByOffsetAndTheRestAtTheFirstLeftOut) {
  for (const auto& [name, map] : OutOfOrderMaps()) {
    std::map<std::string, std::vector<const Finding*>> all;
    CheckReport every = Check(map, 0);
    for (const Finding& f : every.Findings) all[std::string(f.Check)].push_back(&f);
    bool capped = false;
    for (std::size_t cap : {1, 2, 3}) {
      SCOPED_TRACE(std::string(name) + ", cap " + std::to_string(cap));
      CheckReport report = Check(map, cap);
      EXPECT_EQ(report.Errors, every.Errors);
      EXPECT_EQ(report.Warnings, every.Warnings);
      std::map<std::string, std::vector<const Finding*>> listed;
      for (const Finding& f : report.Findings) listed[std::string(f.Check)].push_back(&f);
      for (const auto& [check, findings] : all) {
        SCOPED_TRACE(check);
        const std::vector<const Finding*>& got = listed[check];
        std::size_t shown = std::min(cap, findings.size());
        ASSERT_EQ(got.size(), findings.size() > cap ? cap + 1 : findings.size());
        for (std::size_t k = 0; k < shown; ++k) {
          EXPECT_EQ(got[k]->Offset, findings[k]->Offset);
          EXPECT_EQ(got[k]->Message, findings[k]->Message);
          EXPECT_EQ(got[k]->Tags, findings[k]->Tags);
        }
        if (findings.size() > cap) {
          capped = true;
          EXPECT_EQ(got[cap]->Omitted, findings.size() - cap);
          EXPECT_EQ(got[cap]->Offset, findings[cap]->Offset);
        }
      }
    }
    EXPECT_TRUE(capped) << name << ": no check had more findings than a cap";
  }
}

}  // namespace
}  // namespace Quorvel
