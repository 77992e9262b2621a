#include "quorvel/filter/glob.hpp"

#include <gtest/gtest.h>

namespace Quorvel {
namespace {

TEST(GlobTest, MatchesWholeNamesWithShellWildcards) {
  struct Case {
    const char* Pattern;
    const char* Text;
    bool Matches;
  };
  const Case kCases[] = {
      {"levels\\*", "levels\\a\\b", true},  // backslash is a plain character
      {"*boulder", "scenery\\rocks\\boulder", true},
      {"rocks", "scenery\\rocks\\boulder", false},  // the whole name, not a part
      {"*rocks*", "scenery\\rocks\\boulder", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"a*c", "abcbc", true},   // backtracks past the first c
      {"?", "\xc3\xa9", true},  // one character, two bytes
      {"caf?", "caf\xc3\xa9", true},
      {"[abc]x", "bx", true},
      {"[!abc]x", "bx", false},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[x", "[x", true},  // an unclosed bracket is literal
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.Pattern) + " ~ " + c.Text);
    EXPECT_EQ(GlobMatches(c.Pattern, c.Text), c.Matches);
  }
}

}  // namespace
}  // namespace Quorvel
