// Writes a crafted map of N tags for the hostile benchmark (bench/hostile.sh), each shape
// against the clean one of the same count:
//   clean        the synthetic map (names shaped like paths, about 40 classes)
//   past-end     every tag but the first runs past the end of the file
//   one-offset   every tag's data at one offset: N (N - 1) / 2 overlapping pairs
//   same-text    distinct ill-formed names that all decode to one text
//   clustered    identifiers that share their low bits after a multiplicative hash
//   long-names   N / 50000 tags (at least 2) of names of 1 MiB, two of each alike
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/map_builder.hpp"

using namespace Quorvel::testing;

namespace {

constexpr std::size_t kTagsOffsetField = 8;

std::size_t Entry(const BuiltMap& map, std::size_t tag, std::size_t field) {
  return static_cast<std::size_t>(map.TagsOffset) + 16 * tag + field;
}

// The inverse of an odd number modulo 2^32, by Newton's iteration.
std::uint32_t Inverse(std::uint32_t odd) {
  std::uint32_t x = odd;
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: quorvel-bench-hostile-map OUTPUT SHAPE TAGS\n";
    return 2;
  }
  std::string shape = argv[2];
  std::size_t count = std::strtoull(argv[3], nullptr, 10);
  BuiltMap map;
  if (shape == "clean" || shape == "past-end" || shape == "one-offset") {
    map = SyntheticMap(count, 64 << 20).Build();
    for (std::size_t i = 1; i < count && shape != "clean"; ++i) {
      std::int32_t offset =
          shape == "past-end" ? map.TagOffsets[0] + 0x70000000 : map.TagOffsets[0];
      PutInt32(map.FileBytes, Entry(map, i, kTagsOffsetField), offset);
    }
  } else if (shape == "same-text") {
    MapBuilder builder;
    for (std::size_t i = 0; i < count; ++i) {
      std::string name = "levels\\";
      for (int b = 0; b < 24; ++b) name += (i >> b & 1) ? '\xff' : '\xfe';
      builder.AddTag({"bitm", static_cast<std::int32_t>(i), 64, name});
    }
    map = builder.Build();
  } else if (shape == "clustered") {
    std::uint32_t inverse = Inverse(0x7F4A7C15u);
    MapBuilder builder;
    for (std::size_t i = 0; i < count; ++i) {
      builder.AddTag({"bitm", static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * inverse),
                      64, "levels\\tag_" + std::to_string(i)});
    }
    map = builder.Build();
  } else if (shape == "long-names") {
    MapBuilder builder;
    std::size_t tags = count / 50000 < 2 ? 2 : count / 50000;
    for (std::size_t i = 0; i < tags; ++i) {
      std::string name(1 << 20, 'n');
      name += std::to_string(i / 2);
      builder.AddTag({"bitm", static_cast<std::int32_t>(i), 64, name});
    }
    map = builder.Build();
  } else {
    std::cerr << "quorvel-bench-hostile-map: unknown shape " << shape << '\n';
    return 2;
  }
  WriteMapFile(argv[1], map);
  return 0;
}
