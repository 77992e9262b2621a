// Lists the tags of one class: number, identifier, size and name (its control characters
// escaped, as a map's names are not to be trusted).
//   list_class MAP CLASS        e.g. list_class level.map bitm
#include <quorvel/quorvel.hpp>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: list_class MAP CLASS\n";
    return 2;
  }
  try {
    Quorvel::MapFile file(argv[1]);
    const Quorvel::Map& map = file.Contents();
    Quorvel::TagFilter filter;
    filter.Classes = {argv[2]};  // "sky" stands for "sky ", as the file pads codes
    std::vector<std::size_t> numbers = Quorvel::SelectTags(map, filter);
    Quorvel::TagRange tags = Quorvel::TagsOf(map);
    for (std::size_t number : numbers) {
      Quorvel::Tag tag = tags[number];
      std::cout << tag.Number << '\t' << tag.Class << '\t'
                << Quorvel::HexText(static_cast<std::uint32_t>(tag.Identifier)) << '\t' << tag.Size
                << '\t' << Quorvel::VisibleText(tag.Name) << '\n';
    }
    std::cout << numbers.size() << " of " << tags.size() << " tags\n";
  } catch (const Quorvel::Error& error) {
    // ArgumentError for an ill-formed class code; the others name the file and the offset.
    std::cerr << "list_class: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
