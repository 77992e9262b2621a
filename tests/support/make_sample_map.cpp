// Writes a small sample map, or with --tags N a synthetic one of N tags, for trying the tool
// and for the benchmarks.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/map_builder.hpp"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--tags")) {
    std::cerr << "usage: quorvel-make-sample-map OUTPUT [--tags N]\n";
    return 2;
  }
  try {
    Quorvel::testing::MapBuilder builder =
        argc == 4 ? Quorvel::testing::SyntheticMap(std::strtoull(argv[3], nullptr, 10), 64 << 20)
                  : Quorvel::testing::SampleMap();
    Quorvel::testing::WriteMapFile(argv[1], builder.Build());
  } catch (const std::exception& error) {
    std::cerr << "quorvel-make-sample-map: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
