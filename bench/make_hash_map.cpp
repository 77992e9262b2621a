// Writes a map for the hashing benchmark: tags of 4 KiB to 1 MiB of random data (nothing a
// file system could keep as a hole) until about TOTAL MiB of data, named like paths. The same
// arguments always give the same file.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/map_builder.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quorvel-bench-hash-map OUTPUT TOTAL_MIB\n";
    return 2;
  }
  using namespace Quorvel::testing;
  std::int64_t total = std::strtoll(argv[2], nullptr, 10) << 20;
  std::mt19937 random(42);
  MapBuilder builder;
  std::int64_t sum = 0;
  for (std::int32_t i = 0; sum < total; ++i) {
    auto size = static_cast<std::int32_t>(4096 + random() % (1 << 20));
    builder.AddTag(
        {"bitm", i, size, "levels\\area" + std::to_string(i % 20) + "\\tag_" + std::to_string(i)});
    sum += size;
  }
  BuiltMap map = builder.Build();
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(map.FileBytes.data()),
             static_cast<std::streamsize>(map.FileBytes.size()));
  // The tags' data fills the rest of the file, written a block at a time (xorshift: mt19937
  // per byte would take longer than the benchmark).
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::vector<std::uint64_t> block(1 << 17);
  auto left = static_cast<std::uint64_t>(map.FileSize) - map.FileBytes.size();
  while (left > 0) {
    for (std::uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    std::uint64_t count = std::min<std::uint64_t>(left, block.size() * sizeof block[0]);
    file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count));
    left -= count;
  }
  return file ? 0 : 1;
}
