#ifndef QUORVEL_FIELDS_FIELD_VALUES_HPP_
#define QUORVEL_FIELDS_FIELD_VALUES_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quorvel/data/tags.hpp"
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

// A tag's fields for the writers: the one shape of a tag, Tag.
using TagRow = Tag;

// Tag `number` of `map`. Throws TagNumberError past the table.
TagRow RowOf(const Map& map, std::size_t number);

}  // namespace Quorvel

#endif  // QUORVEL_FIELDS_FIELD_VALUES_HPP_
