// Which tags a filter takes: class codes (any of them), a name wildcard, an identifier, all
// of the given criteria at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
      {{"sky"}, std::nullopt, std::nullopt, {}},  // compared whole: see PaddedClassCode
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
  EXPECT_EQ(PaddedClassCode(""), "    ");
  EXPECT_EQ(PaddedClassCode("toolong"), "toolong");
}

}  // namespace
}  // namespace Quorvel
