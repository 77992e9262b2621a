// Writes a small sample map, or with --tags N a synthetic one of N tags, for trying the tool
// and for the benchmarks.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/map_builder.hpp"

namespace {

Quorvel::testing::MapBuilder SampleMap() {
  Quorvel::testing::MapBuilder builder;
  builder.AddTag({"scnr", -527564800, 18432, "levels\\test\\sample\\sample"})
      .AddTag({"bitm", -527499263, 65536, "ui\\shell\\bitmaps\\background"})
      .AddTag({"snd!", -527433726, 4096, "sound\\sfx\\ambience\\wind, \"gusty\""})
      .AddTag({"mod2", -527368189, 32768, "scenery\\rocks\\boulder"})
      .AddTag({"sky ", -527302652, 2048, "sky\\clear_day"})
      .AddTag({"ustr", -527237115, 512, ""})
      .AddTag({"shad", -527171578, 1024, "shaders\\caf\u00e9_gr\u00fcn"});
  return builder;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--tags")) {
    std::cerr << "usage: quorvel-make-sample-map OUTPUT [--tags N]\n";
    return 2;
  }
  try {
    Quorvel::testing::MapBuilder builder =
        argc == 4 ? Quorvel::testing::SyntheticMap(std::strtoull(argv[3], nullptr, 10), 64 << 20)
                  : SampleMap();
    Quorvel::testing::WriteMapFile(argv[1], builder.Build());
  } catch (const std::exception& error) {
    std::cerr << "quorvel-make-sample-map: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
