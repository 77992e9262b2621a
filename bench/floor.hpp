#ifndef QUORVEL_BENCH_FLOOR_HPP_
#define QUORVEL_BENCH_FLOOR_HPP_

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel {
namespace bench {

// The tag table as the least work can have it: the same five arrays, of the same types.
struct FloorTable {
  std::int32_t SecondaryMagic;
  std::vector<std::int32_t> Identifier;
  std::vector<std::int32_t> Offset;
  std::vector<std::int32_t> Size;
  std::vector<std::string> Class;
  std::vector<std::string> Name;
};

// Reads a well-formed map with ASCII class codes and names: the header and index header in one
// read each, the entries in one, the names in large chunks searched with memchr, the arrays
// reserved exactly. No checks beyond what keeps it from crashing on the benchmark's own maps.
FloorTable ReadFloor(const std::string& path);

}  // namespace bench
}  // namespace Quorvel

#endif  // QUORVEL_BENCH_FLOOR_HPP_
