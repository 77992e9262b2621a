#ifndef QUORVEL_BENCH_BENCH_MAPS_HPP_
#define QUORVEL_BENCH_BENCH_MAPS_HPP_

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quorvel {
namespace bench {

// The bytes of the tag entries and names, what a read of the table of contents has to take in.
struct BenchMap {
  std::string Path;
  std::size_t Tags;
  std::int64_t TableBytes;
};

// A synthetic map of `tags` tags with a 64 MiB meta region (a hole in a sparse file) and
// `trailingBytes` more after it, made once in the system's temporary folder and reused.
BenchMap BenchMapFile(std::size_t tags, std::int64_t trailingBytes = 0);

}  // namespace bench
}  // namespace Quorvel

#endif  // QUORVEL_BENCH_BENCH_MAPS_HPP_
