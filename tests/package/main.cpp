// Prints a map's tag table: the library as a host uses it, built against an installed copy.
#include <quorvel/quorvel.hpp>

#include <cstddef>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: consumer MAP\n";
    return 2;
  }
  try {
    Quorvel::Map map(argv[1], Quorvel::FileMode::Open, Quorvel::FileAccess::Read);
    std::cout << "quorvel " << Quorvel::kVersion << ": " << map.Objects.Name.size()
              << " tags, secondary magic " << map.SecondaryMagic << '\n';
    for (std::size_t i = 0; i < map.Objects.Name.size(); ++i)
      std::cout << map.Objects.Class[i] << ' ' << map.Objects.Name[i] << '\n';
  } catch (const Quorvel::Error& error) {
    std::cerr << "consumer: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
