/*
 * Decides whether a tag passes the command line's criteria, and parses the identifier that one of
 * them compares. A criterion not given lets every tag through.
 */
#include "cli/tag_filter.hpp"

#include <algorithm>
#include <charconv>

#include "cli/glob.hpp"

namespace Quorvel {
namespace cli {

bool TagFilter::Matches(const Map& map, std::size_t tag) const {
  const MapObjectInfo& objects = map.Objects;
  if (!Classes.empty() &&
      std::find(Classes.begin(), Classes.end(), objects.Class[tag]) == Classes.end()) {
    return false;
  }
  if (Identifier && objects.Identifier[tag] != *Identifier) return false;
  // Tested last, so the pattern runs only on tags that passed the other criteria.
  if (NameGlob && !GlobMatches(*NameGlob, objects.Name[tag])) return false;
  return true;
}

std::optional<std::int32_t> ParseIdentifier(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // Parsed unsigned to allow the top bit: "0xE1740000" is 3782475776, stored as -512491520.
    std::uint32_t bits = 0;
    auto result = std::from_chars(begin + 2, end, bits, 16);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return static_cast<std::int32_t>(bits);
  }
  std::int32_t value = 0;
  auto result = std::from_chars(begin, end, value, 10);
  // Trailing characters are refused, so "12ab" gives no value, nor does a bare "0x".
  if (result.ec != std::errc() || result.ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace cli
}  // namespace Quorvel
