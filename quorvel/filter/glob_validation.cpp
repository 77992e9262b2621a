// What makes a wildcard a mistake, told before any name is matched. The sets are parsed as
// GlobMatches() parses them: `[`, then `!` or `^`, then members up to the first `]` after the
// first member; a `[` with no such `]` is an ordinary character.
#include <cstddef>
#include <string>

#include "quorvel/error.hpp"
#include "quorvel/filter/glob.hpp"
#include "quorvel/filter/internal/well_formed.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

[[noreturn]] void ThrowBadGlob(std::string_view pattern, const std::string& why) {
  throw ArgumentError("the wildcard '" + internal::ArgumentText(pattern) + "' " + why);
}

}  // namespace

void ValidateGlob(std::string_view pattern) {
  for (std::size_t at = 0; at < pattern.size();) {
    std::size_t length = internal::WellFormedCharAt(pattern, at);
    if (length == 0) {
      ThrowBadGlob(pattern, "is not well-formed UTF-8 (byte " + std::to_string(at) +
                                "), so no name can match it");
    }
    at += length;
  }
  std::size_t lastClose = pattern.rfind(']');
  for (std::size_t p = 0; p < pattern.size();) {
    if (pattern[p] != '[') {
      p += internal::WellFormedCharAt(pattern, p);
      continue;
    }
    std::size_t i = p + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) ++i;
    if (lastClose == std::string_view::npos || lastClose <= i) {
      ++p;  // an ordinary '['
      continue;
    }
    bool first = true;
    while (i < pattern.size() && (pattern[i] != ']' || first)) {
      first = false;
      std::size_t lowLength = internal::WellFormedCharAt(pattern, i);
      std::string_view low = pattern.substr(i, lowLength);
      i += lowLength;
      if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
        std::size_t highLength = internal::WellFormedCharAt(pattern, i + 1);
        std::string_view high = pattern.substr(i + 1, highLength);
        i += 1 + highLength;
        // UTF-8 byte order is code point order.
        if (high < low) {
          ThrowBadGlob(pattern, "has the reversed range " + VisibleText(low) + "-" +
                                    VisibleText(high) + ", which holds no character");
        }
      }
    }
    // Past the set's ']', or at a '[' that was an ordinary character after all.
    p = i < pattern.size() ? i + 1 : p + 1;
  }
}

}  // namespace Quorvel
