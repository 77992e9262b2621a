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

// Matches the set that starts at pattern[p] == '[' against the character c; returns false
// with `end` unset when the bracket is not closed (it is then an ordinary character).
// `lastClose` is the pattern's last ']': a set closes at the first ']' after its first
// member, so one with no ']' past that is told at once, without a scan to the pattern's end
// for each '[' at each step (which made `*[[[[...` cubic).
bool SetMatches(std::string_view pattern, std::size_t p, std::size_t lastClose, std::string_view c,
                bool& matched, std::size_t& end) {
  std::size_t i = p + 1;
  bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  if (lastClose == std::string_view::npos || lastClose <= i) return false;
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
  std::size_t lastClose = pattern.rfind(']');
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
      } else if (pattern[p] == '[' && SetMatches(pattern, p, lastClose, c, matched, next)) {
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
