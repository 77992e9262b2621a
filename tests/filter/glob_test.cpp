#include "quorvel/filter/glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Quorvel {
namespace testing_data {
// tests/filter/glob_cases.txt, built in: the table the browser tests match too.
extern const std::string_view kGlobCases;
}  // namespace testing_data

namespace {

TEST(GlobTest, MatchesWholeNamesWithShellWildcards) {
  std::string_view table = testing_data::kGlobCases;
  int cases = 0;
  while (!table.empty()) {
    std::size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab = line.find('\t');
    std::size_t lastTab = line.rfind('\t');
    ASSERT_NE(tab, lastTab) << line;
    std::string pattern(line.substr(0, tab));
    std::string text(line.substr(tab + 1, lastTab - tab - 1));
    std::string_view expected = line.substr(lastTab + 1);
    SCOPED_TRACE(pattern + " ~ " + text);
    EXPECT_EQ(GlobMatches(pattern, text), expected == "yes");
    ++cases;
  }
  EXPECT_GT(cases, 0);  // the table was built in
}

}  // namespace
}  // namespace Quorvel
