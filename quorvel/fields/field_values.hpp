#ifndef QUORVEL_FIELDS_FIELD_VALUES_HPP_
#define QUORVEL_FIELDS_FIELD_VALUES_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quorvel/map/map.hpp"

namespace Quorvel {

// Every record's fields by name, in the order the records declare them: the one vocabulary
// from which the tool's text, JSON and CSV, the Python module and the tests write.
struct NamedValue {
  const char* Name;
  std::int32_t Value;
};

std::array<NamedValue, 17> HeaderValues(const MapHeaderInfo& header);
std::array<NamedValue, 6> IndexValues(const MapIndexHeaderInfo& index);

struct TagRow {
  std::size_t Number;  // the tag's place in the whole table, kept when rows are filtered
  std::int32_t Identifier;
  std::int32_t Offset;
  std::int32_t Size;
  std::string_view Class;
  std::string_view Name;    // empty when absent
  std::int32_t FileOffset;  // Offset less the secondary magic, with 32-bit wrap-around
};

TagRow RowOf(const Map& map, std::size_t number);

}  // namespace Quorvel

#endif  // QUORVEL_FIELDS_FIELD_VALUES_HPP_
