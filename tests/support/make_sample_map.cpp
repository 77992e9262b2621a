// Writes a small sample map, with --tags N a synthetic one of N tags, or with --tag-list FILE
// one of the tags FILE lists, for trying the tool, for the benchmarks and for the tests of
// other languages (the browser tests build their maps with it).
//
// A tag list has one tag a line: CLASS, IDENTIFIER (decimal or 0x hex), SIZE and NAME,
// separated by tabs. In NAME, \xHH stands for any byte (so names can be ill-formed UTF-8),
// \t for a tab, \n for a line feed and \\ for a backslash; any other character is itself.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/map_builder.hpp"

namespace {

std::string Unescaped(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    char next = text[++i];
    if (next == 'x' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
  }
  return bytes;
}

Quorvel::testing::MapBuilder ListedMap(const std::string& listPath) {
  std::ifstream list(listPath, std::ios::binary);
  if (!list) throw std::runtime_error("cannot read " + listPath);
  Quorvel::testing::MapBuilder builder;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string code, identifier, size, name;
    std::getline(fields, code, '\t');
    std::getline(fields, identifier, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, name);
    builder.AddTag({code, static_cast<std::int32_t>(std::stoll(identifier, nullptr, 0)),
                    static_cast<std::int32_t>(std::stol(size)), Unescaped(name)});
  }
  return builder;
}

}  // namespace

int main(int argc, char** argv) {
  std::string option = argc == 4 ? argv[2] : "";
  // An OUTPUT that looks like an option (--help) is a mistake, not a file to write.
  if ((argc != 2 && option != "--tags" && option != "--tag-list") ||
      (argc >= 2 && argv[1][0] == '-')) {
    std::cerr << "usage: quorvel-make-sample-map OUTPUT [--tags N | --tag-list FILE]\n";
    return 2;
  }
  try {
    Quorvel::testing::MapBuilder builder =
        option == "--tags"
            ? Quorvel::testing::SyntheticMap(std::strtoull(argv[3], nullptr, 10), 64 << 20)
        : option == "--tag-list" ? ListedMap(argv[3])
                                 : Quorvel::testing::SampleMap();
    Quorvel::testing::WriteMapFile(argv[1], builder.Build());
  } catch (const std::exception& error) {
    std::cerr << "quorvel-make-sample-map: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
