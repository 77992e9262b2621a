#include "quorvel/filter/tag_filter.hpp"

#include <algorithm>
#include <charconv>

#include "quorvel/filter/glob.hpp"
#include "quorvel/map/format.hpp"

namespace Quorvel {

bool TagFilter::Matches(const Map& map, std::size_t tag) const {
  const MapObjectInfo& objects = map.Objects;
  if (!Classes.empty() &&
      std::find(Classes.begin(), Classes.end(), objects.Class[tag]) == Classes.end()) {
    return false;
  }
  if (Identifier && objects.Identifier[tag] != *Identifier) return false;
  if (NameGlob && !GlobMatches(*NameGlob, objects.Name[tag])) return false;
  return true;
}

std::string PaddedClassCode(std::string code) {
  if (code.size() < MapFormat::kClassChars) code.resize(MapFormat::kClassChars, ' ');
  return code;
}

std::vector<std::size_t> SelectTags(const Map& map, const TagFilter& filter) {
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < map.Objects.Name.size(); ++i) {
    if (filter.Matches(map, i)) selected.push_back(i);
  }
  return selected;
}

std::optional<std::int32_t> ParseIdentifier(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t bits = 0;
    auto result = std::from_chars(begin + 2, end, bits, 16);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return static_cast<std::int32_t>(bits);
  }
  std::int32_t value = 0;
  auto result = std::from_chars(begin, end, value, 10);
  if (result.ec != std::errc() || result.ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace Quorvel
