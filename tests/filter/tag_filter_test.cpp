// Which tags a filter takes: class codes (any of them, padded as the file pads them), a name
// wildcard, an identifier, all of the given criteria at once; and what it refuses to take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorvel/error.hpp"
#include "quorvel/filter/tag_filter.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

Map SampleMap() {
  testing::MapBuilder builder;
  builder.AddTag({"scnr", 10, 1, "levels\\a"})
      .AddTag({"bitm", 11, 1, "ui\\shell\\b"})
      .AddTag({"sky ", 12, 1, "sky\\clear"})
      .AddTag({"bitm", -1, 1, ""})
      .AddTag({"bitm", 14, 1, "levels\\caf\u00e9"});
  MemoryStream stream(builder.Build().FileBytes);
  BinaryReader br(stream);
  return Map("built.map", br);
}

TEST(TagFilterTest, SelectsTheTagsEveryCriterionTakes) {
  struct Case {
    std::vector<std::string> Classes;
    std::optional<std::string> Name;
    std::optional<std::int32_t> Identifier;
    std::vector<std::size_t> Selected;
  };
  const std::vector<Case> kCases = {
      {{}, std::nullopt, std::nullopt, {0, 1, 2, 3, 4}},
      {{"bitm"}, std::nullopt, std::nullopt, {1, 3, 4}},
      {{"scnr", "sky "}, std::nullopt, std::nullopt, {0, 2}},
      {{"sky"}, std::nullopt, std::nullopt, {2}},  // padded as the file pads it
      {{"sky "}, std::nullopt, std::nullopt, {2}},
      {{"sk"}, std::nullopt, std::nullopt, {}},  // a prefix is not the code
      {{}, "levels\\*", std::nullopt, {0, 4}},
      {{}, "*caf?", std::nullopt, {4}},  // é is one character
      {{}, "", std::nullopt, {3}},       // an empty pattern takes the tags without a name
      {{}, "*", std::nullopt, {0, 1, 2, 3, 4}},
      {{}, std::nullopt, -1, {3}},
      {{"bitm"}, "levels\\*", std::nullopt, {4}},
      {{"bitm"}, "levels\\*", 11, {}},
  };
  Map map = SampleMap();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.Classes) + " " + c.Name.value_or("(none)"));
    TagFilter filter{c.Classes, c.Name, c.Identifier};
    EXPECT_EQ(SelectTags(map, filter), c.Selected);
    // One tag at a time says the same.
    std::vector<std::size_t> matched;
    for (std::size_t i = 0; i < map.Objects.Name.size(); ++i) {
      if (filter.Matches(map, i)) matched.push_back(i);
    }
    EXPECT_EQ(matched, c.Selected);
  }
}

TEST(TagFilterTest, RefusesClassCodesAndWildcardsThatCanTakeNothing) {
  struct Case {
    std::vector<std::string> Classes;
    std::optional<std::string> Name;
    std::string Said;  // empty: the filter is well-formed
  };
  const std::vector<Case> kCases = {
      {{""}, std::nullopt, "an empty class code"},
      {{"bitm", "bitmap"}, std::nullopt, "the class code 'bitmap' has 6 characters"},
      {{"\xFF"}, std::nullopt, "the class code '\\xFF' is not well-formed UTF-8"},
      {{"ab\xC3"}, std::nullopt, "is not well-formed UTF-8"},
      {{}, "[z-a]", "the wildcard '[z-a]' has the reversed range z-a"},
      {{}, "levels\\[!z-a]*", "has the reversed range z-a"},
      {{}, "[a-c\u00fc-\u00e9]", "has the reversed range \u00fc-\u00e9"},
      {{}, "caf\xC3", "is not well-formed UTF-8 (byte 3)"},
      {{}, "*\xED\xA0\x80", "is not well-formed UTF-8"},  // a surrogate
      {{"bitm", "sky", "\u00e9t\u00e9"}, "[a-z]*", ""},
      {{}, "[a-]", ""},
      {{}, "[]a]", ""},
      {{}, "[z-a", ""},  // no set: '[' is an ordinary character
      {{}, "[", ""},
      {{}, "\xEF\xBF\xBD", ""},  // U+FFFD itself is a character
      {{}, "", ""},
  };
  Map map = SampleMap();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.Classes) + " " + c.Name.value_or("(none)"));
    TagFilter filter{c.Classes, c.Name, std::nullopt};
    if (c.Said.empty()) {
      EXPECT_NO_THROW(filter.Validate());
      EXPECT_NO_THROW(SelectTags(map, filter));
      continue;
    }
    auto said = ::testing::ThrowsMessage<ArgumentError>(::testing::HasSubstr(c.Said));
    EXPECT_THAT([&] { filter.Validate(); }, said);
    EXPECT_THAT([&] { SelectTags(map, filter); }, said);
    EXPECT_THAT([&] { filter.Matches(map, 0); }, said);
  }
}

TEST(TagFilterTest, ATagNumberPastTheTableIsRefused) {
  Map map = SampleMap();
  for (std::size_t number : {std::size_t{5}, std::size_t{1000000}}) {
    SCOPED_TRACE(number);
    // An empty filter takes every tag, but not one that is not there.
    EXPECT_THAT([&] { TagFilter{}.Matches(map, number); },
                ::testing::ThrowsMessage<TagNumberError>(::testing::HasSubstr(
                    "built.map: no tag " + std::to_string(number) + ": the table holds 5 tags")));
  }
}

TEST(TagFilterTest, IdentifiersAndClassCodesAsAPersonWritesThem) {
  struct Case {
    std::string Text;
    std::optional<std::int32_t> Value;
  };
  const std::vector<Case> kCases = {
      {"0", 0},
      {"-527499263", -527499263},
      {"0xE08F0001", static_cast<std::int32_t>(0xE08F0001u)},
      {"0Xff", 255},
      {"0x1FFFFFFFF", std::nullopt},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseIdentifier(c.Text), c.Value);
  }
  EXPECT_EQ(PaddedClassCode("sky"), "sky ");
  EXPECT_EQ(PaddedClassCode("bitm"), "bitm");
  EXPECT_EQ(PaddedClassCode("\u00e9t\u00e9"), "\u00e9t\u00e9 ");  // characters, not bytes
  EXPECT_EQ(PaddedClassCode(""), "    ");
  EXPECT_EQ(PaddedClassCode("toolong"), "toolong");
}

}  // namespace
}  // namespace Quorvel
