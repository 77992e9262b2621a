// The library as a host uses it, built against an installed copy: a map's tag table, its
// layout and findings, a filter, one tag's data, and the extraction of every tag into FOLDER.
#include <quorvel/quorvel.hpp>

#include <cstddef>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: consumer MAP FOLDER\n";
    return 2;
  }
  try {
    Quorvel::MapFile file(argv[1]);
    const Quorvel::Map& map = file.Contents();
    // The library's own version and the headers': the same when the install is consistent.
    std::cout << "quorvel " << Quorvel::Version() << " (headers " << Quorvel::kVersion << ")\n"
              << map.Objects.Name.size() << " tags, secondary magic " << map.SecondaryMagic << '\n';
    for (const Quorvel::Tag& tag : Quorvel::TagsOf(map))
      std::cout << tag.Class << ' ' << tag.Name << '\n';

    // From the open file: nothing opens the path a second time.
    Quorvel::MapLayout layout = Quorvel::ReadLayout(file);
    Quorvel::LayoutAnalysis analysis = Quorvel::Analyse(layout);
    std::cout << analysis.Regions.size() << " regions, names at " << layout.NamesRegion().Start
              << ", " << Quorvel::CheckMap(layout, analysis).Findings.size() << " findings\n";

    Quorvel::TagFilter filter;
    filter.Classes = {Quorvel::PaddedClassCode("bitm")};
    for (std::size_t tag : Quorvel::SelectTags(map, filter)) {
      std::cout << "tag " << tag << ": " << Quorvel::ReadTagData(file, tag).size() << " bytes\n";
    }

    Quorvel::OutputFolder folder(argv[2]);
    Quorvel::ExtractRequest request;
    request.Tags = Quorvel::SelectTags(map, {});
    std::size_t written = 0;
    request.Report = [&](const Quorvel::ExtractOutcome& outcome) {
      if (outcome.Written) ++written;
    };
    Quorvel::ExtractTags(file, Quorvel::ExtractPaths(file), folder, request);
    std::cout << "extracted " << written << " files\n";
  } catch (const Quorvel::Error& error) {
    std::cerr << "consumer: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
