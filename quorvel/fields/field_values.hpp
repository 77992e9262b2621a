#ifndef QUORVEL_FIELDS_FIELD_VALUES_HPP_
#define QUORVEL_FIELDS_FIELD_VALUES_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quorvel/data/tags.hpp"
#include "quorvel/export.hpp"
#include "quorvel/map/map.hpp"

/// \file
/// \brief Every record's fields by name, and a tag's fields as a row.
///
/// The functions only read the records they are given: any number of threads may call them on
/// one Map at once.

namespace Quorvel {

/// A record's field by name, in the order the records declare them: the one vocabulary from
/// which the tool's text, JSON and CSV, the Python module and the tests write.
struct NamedValue {
  /// The field's name, as the record declares it ("FileSize").
  const char* Name;
  /// The field's value.
  std::int32_t Value;
};

/// The header's fields by name, in declaration order. Throws nothing.
QUORVEL_API std::array<NamedValue, 17> HeaderValues(const MapHeaderInfo& header);
/// The index header's fields by name, in declaration order. Throws nothing.
QUORVEL_API std::array<NamedValue, 6> IndexValues(const MapIndexHeaderInfo& index);

/// A tag's fields for the writers: the one shape of a tag, Tag.
using TagRow = Tag;

/// Tag `number` of `map`, as TagsOf(map)[number]. Throws TagNumberError past the table.
QUORVEL_API TagRow RowOf(const Map& map, std::size_t number);

}  // namespace Quorvel

#endif  // QUORVEL_FIELDS_FIELD_VALUES_HPP_
