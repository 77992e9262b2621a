#ifndef QUORVEL_CLI_TAG_FILTER_HPP_
#define QUORVEL_CLI_TAG_FILTER_HPP_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorvel/map/map.hpp"

namespace Quorvel {
namespace cli {

// Which tags to show: all of the given criteria hold (any one of several classes).
struct TagFilter {
  std::vector<std::string> Classes;
  std::optional<std::string> NameGlob;
  std::optional<std::int32_t> Identifier;

  bool Matches(const Map& map, std::size_t tag) const;
};

// A tag identifier as written on the command line: decimal (signed) or 0x hex, which may use
// all 32 bits ("0xE1740000"). Empty when it is neither or does not fit in 32 bits.
std::optional<std::int32_t> ParseIdentifier(const std::string& text);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_TAG_FILTER_HPP_
