#include "quorvel/filter/glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// Patterns a map's user could be handed: each of these took time cubic or exponential in its
// length before; at these sizes that would not end within the test's limit.
TEST(GlobTest, CraftedPatternsAgainstLongNames) {
  struct Case {
    std::string Pattern;
    std::string Text;
    bool Matches;
  };
  std::vector<Case> cases;
  for (std::size_t n : {1024, 4096, 16384}) {
    const std::string name(n, 'x');
    const std::string open(n, '[');
    cases.push_back({"*" + open, name, false});
    cases.push_back({"*" + open, name + open, true});
    cases.push_back({open, open, true});
    cases.push_back({"[!" + open, "[!" + open, true});
    // Name x pattern steps, no fewer: the largest size only for the shapes above.
    if (n > 4096) continue;
    cases.push_back({"*" + open.substr(0, n / 2) + "]", name, false});
    cases.push_back({"*" + std::string(n - 1, '?') + "y", name, false});
  }
  std::string stars;
  for (int i = 0; i < 2000; ++i) stars += "*x";
  cases.push_back({stars + "y", std::string(4096, 'x'), false});
  cases.push_back({stars, std::string(4096, 'x'), true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pattern.substr(0, 16) + "... (" + std::to_string(c.Pattern.size()) + ")");
    EXPECT_EQ(GlobMatches(c.Pattern, c.Text), c.Matches);
  }
}

}  // namespace
}  // namespace Quorvel
