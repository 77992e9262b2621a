#include "quorvel/map/string_column.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel {
namespace {

using ::testing::ElementsAre;

// Elements are told apart by where they end, not by a separator: empty strings and NULs
// inside an element come back as they went in.
TEST(StringColumnTest, ElementsComeBackAsAppended) {
  using namespace std::string_literals;
  const std::vector<std::string> cases = {"", "bitm", ""s, "a\0b"s, std::string(300, 'x'), "é"};
  StringColumn column;
  for (const std::string& s : cases) column.push_back(s);
  ASSERT_EQ(column.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(column[i], cases[i]);
    EXPECT_EQ(column.at(i), cases[i]);
  }
  EXPECT_EQ(std::vector<std::string>(column.begin(), column.end()), cases);
  EXPECT_EQ(column.end() - column.begin(), static_cast<std::ptrdiff_t>(cases.size()));
  EXPECT_EQ(column.Chars().size(), column.End(cases.size() - 1));
  EXPECT_THROW(column.at(cases.size()), std::out_of_range);
}

// A column of strings of one length keeps no ends until one of another length comes: the
// elements read the same before and after, and a cleared column starts over.
TEST(StringColumnTest, ElementsComeBackWhetherTheirLengthsDifferOrNot) {
  const std::vector<std::vector<std::string>> cases = {
      {"abcd", "efgh", "ijkl"},          // one length throughout
      {"abcd", "efgh", "ij", "klmnop"},  // another length after a run of one
      {"", "", ""},
      {"", "", "x", ""},
      {"abcd", "abcde"},
  };
  StringColumn column;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    column.clear();  // the same column each time: what the last case kept must go
    column.reserve(cases[c].size());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < cases[c].size(); ++i) {
      column.push_back(cases[c][i]);
      bytes += cases[c][i].size();
      ASSERT_EQ(column.End(i), bytes);
      // Every element so far, each time one is added.
      EXPECT_EQ(std::vector<std::string>(column.begin(), column.end()),
                std::vector<std::string>(cases[c].begin(), cases[c].begin() + i + 1));
    }
    EXPECT_EQ(column.Chars().size(), bytes);
    EXPECT_EQ(column, StringColumn(cases[c].begin(), cases[c].end()));
  }
}

TEST(StringColumnTest, EqualityIsByElementsNotByTheirBytesAlone) {
  struct Case {
    StringColumn A, B;
    bool Equal;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{"ab", "c"}, {"ab", "c"}, true},
      {{"ab", "c"}, {"a", "bc"}, false},  // the same bytes, split elsewhere
      {{"", "x"}, {"x", ""}, false},
      {{"x"}, {"x", ""}, false},
      {{"ab", "cd"}, {"abc", "d"}, false},  // one length against two
      {{"ab", "cd"}, {"a", "b", "c", "d"}, false},
      {{"ab", "cd", "e"}, {"ab", "cd", "e"}, true},
      {{"", ""}, {""}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].A == cases[i].B, cases[i].Equal);
    EXPECT_EQ(cases[i].A != cases[i].B, !cases[i].Equal);
  }
}

TEST(StringColumnTest, WorksWithTheStandardAlgorithms) {
  const StringColumn column{"scnr", "bitm", "snd!", "bitm"};
  EXPECT_EQ(std::count(column.begin(), column.end(), "bitm"), 2);
  EXPECT_EQ(std::find(column.begin(), column.end(), "snd!") - column.begin(), 2);
  EXPECT_THAT(column, ElementsAre("scnr", "bitm", "snd!", "bitm"));
  StringColumn copy = column;
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(column.size(), 4u);
}

}  // namespace
}  // namespace Quorvel
