// Reads one map once, through the library or the floor, and prints the tag count and the
// process's peak resident memory: the "library read alone" of the tool's benchmarks.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "bench/floor.hpp"
#include "quorvel/map/map.hpp"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "map") != 0 && std::strcmp(argv[1], "floor") != 0)) {
    std::fprintf(stderr, "usage: quorvel-read-once map|floor MAP\n");
    return 2;
  }
  std::size_t tags = 0;
  try {
    if (std::strcmp(argv[1], "map") == 0) {
      Quorvel::Map map(argv[2], Quorvel::FileMode::Open, Quorvel::FileAccess::Read);
      tags = map.Objects.Name.size();
    } else {
      tags = Quorvel::bench::ReadFloor(argv[2]).Name.size();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvel-read-once: %s\n", error.what());
    return 1;
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%zu tags, peak RSS %ld KiB\n", tags, usage.ru_maxrss);
  return 0;
}
