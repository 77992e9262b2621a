/*
 * Decides which tags of a map a filter takes, and reads identifiers from text. A filter is
 * validated first, then each tag goes through one shared test, Takes, which is handed the way to
 * compare class codes. A single match compares against the codes as written, while a pass over the
 * whole table pads them once and then compares for equality.
 */
#include "quorvel/filter/tag_filter.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "quorvel/data/tag_data.hpp"
#include "quorvel/error.hpp"
#include "quorvel/filter/glob.hpp"
#include "quorvel/filter/internal/well_formed.hpp"
#include "quorvel/internal/interruption_countdown.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

// The number of characters of a well-formed UTF-8 code; SIZE_MAX when it is not well-formed.
std::size_t CodeChars(std::string_view code) {
  std::size_t chars = 0;
  // Counts characters, not bytes, since the limit of four is in characters: a two-byte letter
  // counts once.
  for (std::size_t at = 0; at < code.size(); ++chars) {
    std::size_t length = internal::WellFormedCharAt(code, at);
    if (length == 0) return static_cast<std::size_t>(-1);
    at += length;
  }
  return chars;
}

void ValidateClassCode(const std::string& code) {
  if (code.empty()) throw ArgumentError("an empty class code: a code has one to four characters");
  std::size_t chars = CodeChars(code);
  // Must come before the length test, which the SIZE_MAX marker would also satisfy.
  if (chars == static_cast<std::size_t>(-1)) {
    throw ArgumentError("the class code '" + internal::ArgumentText(code) +
                        "' is not well-formed UTF-8");
  }
  if (chars > MapFormat::kClassChars) {
    throw ArgumentError("the class code '" + internal::ArgumentText(code) + "' has " +
                        std::to_string(chars) + " characters: a code has one to four");
  }
}

// Whether `stored`, a code as the file holds it, is `wanted` padded to four characters.
bool IsClass(std::string_view stored, std::string_view wanted) {
  if (stored.size() < wanted.size() || stored.compare(0, wanted.size(), wanted) != 0) return false;
  std::size_t padding = stored.size() - wanted.size();
  if (padding == 0) return true;
  for (std::size_t i = wanted.size(); i < stored.size(); ++i) {
    if (stored[i] != ' ') return false;
  }
  // The spaces must fill the code to exactly four characters: "sky" with one space gives 3 + 1. A
  // two-byte letter with three spaces is five bytes but still 1 + 3.
  return CodeChars(wanted) + padding == MapFormat::kClassChars;
}

// The filter's test once it is known to be well-formed, its class codes padded.
template <typename ClassTest>
bool Takes(const TagFilter& filter, const Map& map, std::size_t tag, ClassTest isClass) {
  const MapObjectInfo& objects = map.Objects;
  if (!filter.Classes.empty() &&
      std::none_of(filter.Classes.begin(), filter.Classes.end(),
                   [&](const std::string& code) { return isClass(objects.Class[tag], code); })) {
    return false;
  }
  if (filter.Identifier && objects.Identifier[tag] != *filter.Identifier) return false;
  // Tested last, so the wildcard is matched only for tags that passed the class and identifier
  // tests.
  if (filter.NameGlob && !GlobMatches(*filter.NameGlob, objects.Name[tag])) return false;
  return true;
}

}  // namespace

void TagFilter::Validate() const {
  for (const std::string& code : Classes) ValidateClassCode(code);
  if (NameGlob) ValidateGlob(*NameGlob);
}

bool TagFilter::Matches(const Map& map, std::size_t tag) const {
  CheckTagNumber(map, tag);
  Validate();
  return Takes(*this, map, tag, IsClass);
}

std::string PaddedClassCode(std::string code) {
  std::size_t chars = CodeChars(code);
  // An ill-formed code counts as SIZE_MAX, so it is returned unchanged, as is one already four
  // characters long.
  if (chars < MapFormat::kClassChars) code.append(MapFormat::kClassChars - chars, ' ');
  return code;
}

std::vector<std::size_t> SelectTags(const Map& map, const TagFilter& filter) {
  filter.Validate();
  // Padding goes into a copy because the caller's filter is const.
  TagFilter padded = filter;
  for (std::string& code : padded.Classes) code = PaddedClassCode(std::move(code));
  auto same = [](std::string_view stored, std::string_view code) { return stored == code; };
  std::vector<std::size_t> selected;
  std::size_t count = map.Objects.Size.size();
  internal::InterruptionCountdown poll;
  for (std::size_t i = 0; i < count; ++i) {
    poll.Step();
    if (Takes(padded, map, i, same)) selected.push_back(i);
  }
  return selected;
}

std::optional<std::int32_t> ParseIdentifier(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // A bare "0x" falls through to the decimal branch, which stops at the 'x' and so gives nothing.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t bits = 0;
    auto result = std::from_chars(begin + 2, end, bits, 16);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    // Parsed as unsigned so that the top bit may be set: "0xE1740000" becomes -512491520.
    return static_cast<std::int32_t>(bits);
  }
  std::int32_t value = 0;
  auto result = std::from_chars(begin, end, value, 10);
  // The pointer test refuses trailing characters: "12a" stops at the 'a', short of the end.
  if (result.ec != std::errc() || result.ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace Quorvel
