#ifndef QUORVEL_CLI_ROWS_HPP_
#define QUORVEL_CLI_ROWS_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quorvel/map/map.hpp"

namespace Quorvel {
namespace cli {

// The one model of what the tool shows, from which every format writes: field names are the
// library's, in the order its records declare them.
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

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_ROWS_HPP_
