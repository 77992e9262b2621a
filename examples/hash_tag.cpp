// The SHA-256 of one tag's data, read in chunks so that memory stays small whatever its size:
// the same digest as `sha256sum` of the file extraction writes for the tag.
//   hash_tag MAP NUMBER
#include <quorvel/quorvel.hpp>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: hash_tag MAP NUMBER\n";
    return 2;
  }
  try {
    Quorvel::MapFile file(argv[1]);
    std::size_t number = std::stoul(argv[2]);
    Quorvel::Sha256 hash;
    std::uint64_t bytes = 0;
    // TagNumberError past the table, DataNotWithinFileError for data the file does not hold.
    // (HashTagData(file, number) does the same in one call; HashTags, many tags on threads.)
    Quorvel::ReadTagData(file, number, [&](const std::uint8_t* data, std::size_t size) {
      hash.Update(data, size);
      bytes += size;
    });
    std::cout << "tag " << number << ": " << bytes << " bytes, SHA-256 "
              << Quorvel::DigestHex(hash.Finish()) << '\n';
  } catch (const Quorvel::Error& error) {
    std::cerr << "hash_tag: " << error.what() << '\n';
    return 1;
  } catch (const std::logic_error&) {  // std::stoul
    std::cerr << "hash_tag: not a tag number: " << argv[2] << '\n';
    return 2;
  }
  return 0;
}
