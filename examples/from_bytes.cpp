// Reads a map held in memory (here read from a file first; a program may have it from an
// archive or the network): the table and the tags' data, with no file opened by the library.
//   from_bytes MAP
#include <quorvel/quorvel.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: from_bytes MAP\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    std::cerr << "from_bytes: cannot read " << argv[1] << '\n';
    return 1;
  }
  try {
    // The bytes are read in place, not copied: they must outlive `file`.
    Quorvel::MapFile file = Quorvel::MapFile::FromBytes(bytes.data(), bytes.size(), argv[1]);
    std::cout << file.Path() << ": " << file.Length() << " bytes, " << file.TagCount() << " tags\n";
    for (const Quorvel::Tag& tag : Quorvel::TagsOf(file.Contents())) {
      std::cout << tag.Number << '\t' << tag.Class << '\t' << Quorvel::VisibleText(tag.Name);
      if (Quorvel::DataWithinFile(file.Contents(), tag.Number, file.Length()))
        std::cout << '\t' << Quorvel::ReadTagData(file, tag.Number).size() << " bytes";
      std::cout << '\n';
    }
  } catch (const Quorvel::Error& error) {
    std::cerr << "from_bytes: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
