#include "quorvel/filter/glob.hpp"

#include <cstddef>
#include <cstdint>

namespace Quorvel {

namespace {

// The length of the UTF-8 character that starts at `text[at]`.
std::size_t CharLength(std::string_view text, std::size_t at) {
  std::size_t length = 1;
  while (at + length < text.size() &&
         (static_cast<std::uint8_t>(text[at + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

// Whether the pattern holds a ']' past an index, asked at each '[' the match meets: a set
// closes at the first ']' after its first member. Found with memchr and remembered, so that
// `*[[[[...` costs one look through the pattern a match, not one a '[' at each step (cubic).
class Closings {
 public:
  explicit Closings(std::string_view pattern) : pattern_(pattern), none_(pattern.size()) {}

  bool After(std::size_t i) {
    if (known_ != std::string_view::npos && known_ > i) return true;
    if (i + 1 >= none_) return false;
    std::size_t at = pattern_.substr(0, none_).find(']', i + 1);
    if (at == std::string_view::npos) {
      none_ = i + 1;
      return false;
    }
    if (known_ == std::string_view::npos || at > known_) known_ = at;
    return true;
  }

 private:
  std::string_view pattern_;
  std::size_t known_ = std::string_view::npos;  // a ']' found
  std::size_t none_;                            // no ']' from here on
};

// Matches the set that starts at pattern[p] == '[' against the character c; returns false
// with `end` unset when the bracket is not closed (it is then an ordinary character).
bool SetMatches(std::string_view pattern, std::size_t p, Closings& closings, std::string_view c,
                bool& matched, std::size_t& end) {
  std::size_t i = p + 1;
  bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  if (!closings.After(i)) return false;
  bool found = false;
  bool first = true;
  while (i < pattern.size() && (pattern[i] != ']' || first)) {
    first = false;
    std::size_t lowLength = CharLength(pattern, i);
    std::string_view low = pattern.substr(i, lowLength);
    i += lowLength;
    std::string_view high = low;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      std::size_t highLength = CharLength(pattern, i + 1);
      high = pattern.substr(i + 1, highLength);
      i += 1 + highLength;
    }
    // UTF-8 byte order is code point order, so ranges compare as strings.
    if (low <= c && c <= high) found = true;
  }
  if (i >= pattern.size()) return false;
  matched = found != negated;
  end = i + 1;
  return true;
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  // Where to resume after the last `*`: the pattern just past it, and the text it took up to.
  std::size_t starPattern = std::string_view::npos;
  std::size_t starText = 0;
  Closings closings(pattern);
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starText = t;
      continue;
    }
    std::size_t charLength = CharLength(text, t);
    std::string_view c = text.substr(t, charLength);
    bool matched = false;
    std::size_t next = p;
    if (p < pattern.size()) {
      if (pattern[p] == '?') {
        matched = true;
        next = p + 1;
      } else if (pattern[p] == '[' && SetMatches(pattern, p, closings, c, matched, next)) {
      } else {
        std::size_t literalLength = CharLength(pattern, p);
        matched = pattern.substr(p, literalLength) == c;
        next = p + literalLength;
      }
    }
    if (matched) {
      p = next;
      t += charLength;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern;
      t = starText += CharLength(text, starText);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace Quorvel
