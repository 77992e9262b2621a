// Writes a map for the extraction benchmark: with a count of N, N tags of 4 to 64 KiB of data
// that does not compress to holes, named like paths over a few hundred folders; with 1, one
// tag of 1.5 GiB that is a hole but for its first bytes (a sparse file). With `deep MiB` or
// `at-limit MiB`: about MiB megabytes of names of one-letter folders, each 5000 folders deep
// (refused by the naming rule) or 4096 deep (the most it takes), each name its own folders.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "tests/support/map_builder.hpp"

int main(int argc, char** argv) {
  using namespace Quorvel::testing;
  if (argc == 4) {
    std::string shape = argv[2];
    std::size_t folders = shape == "deep" ? 5000 : 4096;
    std::size_t tags = std::strtoull(argv[3], nullptr, 10) * (1 << 20) / (2 * folders);
    MapBuilder builder;
    for (std::size_t i = 0; i < tags; ++i) {
      std::string name = std::to_string(i);
      for (std::size_t f = 1; f < folders; ++f) name += "\\a";
      builder.AddTag({"bitm", static_cast<std::int32_t>(i), 0, name + "\\f"});
    }
    WriteMapFile(argv[1], builder.Build());
    return 0;
  }
  if (argc != 3) {
    std::cerr << "usage: quorvel-bench-extract-map OUTPUT TAGS | OUTPUT deep|at-limit MIB\n";
    return 2;
  }
  std::size_t count = std::strtoull(argv[2], nullptr, 10);
  std::mt19937 random(42);
  MapBuilder builder;
  if (count == 1) {
    builder.AddTag({"bitm", 1, 1536 << 20, "huge\\bitmap"});
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      auto size = static_cast<std::int32_t>(4096 + random() % (60 * 1024));
      std::string name = "levels\\area" + std::to_string(i % 20) + "\\set" +
                         std::to_string(i % 300) + "\\tag_" + std::to_string(i);
      builder.AddTag({"bitm", static_cast<std::int32_t>(i), size, name});
    }
  }
  BuiltMap map = builder.Build();
  WriteMapFile(argv[1], map);
  std::fstream file(argv[1], std::ios::binary | std::ios::in | std::ios::out);
  for (std::size_t i = 0; i < count; ++i) {
    auto at = static_cast<std::uint32_t>(map.TagOffsets[i]) -
              static_cast<std::uint32_t>(map.SecondaryMagic);
    std::size_t size = count == 1 ? 4096 : static_cast<std::size_t>(map.FileSize - at);
    if (count > 1 && i + 1 < count) {
      size = static_cast<std::uint32_t>(map.TagOffsets[i + 1]) -
             static_cast<std::uint32_t>(map.TagOffsets[i]);
    }
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random());
    file.seekp(at);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  return file ? 0 : 1;
}
