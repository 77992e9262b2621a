// What changed from one version of a map to another, tag by tag: tags are paired by what they
// are (class and name, then identifier, then with --data the data's SHA-256), not by where
// they lie, so a tag that only moved because another was added is counted, not listed.
//   diff_maps OLD NEW [--data]     exit status as diff(1): 0 the same, 1 different, 2 trouble
#include <quorvel/quorvel.hpp>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--data")) {
    std::cerr << "usage: diff_maps OLD NEW [--data]\n";
    return 2;
  }
  try {
    Quorvel::MapFile a(argv[1]);
    Quorvel::MapFile b(argv[2]);
    Quorvel::DiffOptions options;
    options.Data = argc == 4;  // compared in chunks, on the threads below
    options.Threads = 4;
    Quorvel::MapDiff diff = Quorvel::DiffMaps(a, b, options);
    for (const Quorvel::FieldChange& field : diff.Fields) {
      std::cout << "H  " << field.Record << ' ' << field.Field << ": " << field.Before << " -> "
                << field.After << '\n';
    }
    // A change names its tags by number; their fields are the MapFiles' own.
    Quorvel::TagRange before = Quorvel::TagsOf(a.Contents());
    Quorvel::TagRange after = Quorvel::TagsOf(b.Contents());
    for (const Quorvel::TagChange& change : diff.Tags) {
      std::cout << change.Status << "  ";
      if (change.NumberA)
        std::cout << '#' << *change.NumberA << ' ' << before[*change.NumberA].Name;
      if (change.NumberA && change.NumberB) std::cout << " -> ";
      if (change.NumberB) std::cout << '#' << *change.NumberB << ' ' << after[*change.NumberB].Name;
      if (change.FirstDifference) {
        std::cout << "  (from byte " << *change.FirstDifference << ", " << *change.BytesDiffering
                  << " bytes differ)";
      }
      std::cout << '\n';
    }
    std::cout << diff.Counts.OnlyMoved << " only moved; " << Quorvel::VerdictText(diff.Verdict)
              << (diff.DataCompared ? "" : " (data not compared)") << '\n';
    return diff.HasAny(Quorvel::DiffLetter::All) ? 1 : 0;
  } catch (const Quorvel::Error& error) {
    std::cerr << "diff_maps: " << error.what() << '\n';
    return 2;
  }
}
