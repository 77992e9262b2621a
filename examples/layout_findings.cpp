// Where everything lies in a map, the bytes nothing covers, the bytes two pieces share, and
// what the checks find.
//   layout_findings MAP
#include <quorvel/quorvel.hpp>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: layout_findings MAP\n";
    return 2;
  }
  try {
    Quorvel::MapFile file(argv[1]);
    // One call, one read of the map: the layout, its analysis and the checks (at most
    // kDefaultMaxPerCheck findings of each check listed).
    Quorvel::MapExamination examination = Quorvel::ExamineMap(file);
    for (const Quorvel::Region& region : examination.Analysis.Regions) {
      std::cout << Quorvel::HexText(region.Start) << ' ' << region.Length << " bytes "
                << Quorvel::RegionName(region) << '\n';
    }
    for (const Quorvel::Gap& gap : examination.Analysis.Gaps)
      std::cout << "gap at " << Quorvel::HexText(gap.Start) << ", " << gap.Length << " bytes\n";
    for (const Quorvel::Overlap& overlap : examination.Analysis.Overlaps) {
      std::cout << "overlap at " << Quorvel::HexText(overlap.Start) << ", " << overlap.Length
                << " bytes: " << Quorvel::RegionName(overlap.First) << " and "
                << Quorvel::RegionName(overlap.Second) << '\n';
    }
    const Quorvel::CheckReport& report = examination.Report;
    for (const Quorvel::Finding& finding : report.Findings) {
      std::cout << Quorvel::SeverityName(finding.Level) << ' ' << finding.Check << " at "
                << Quorvel::HexText(finding.Offset) << ": " << finding.Message << '\n';
    }
    std::cout << report.Errors << " errors, " << report.Warnings << " warnings, "
              << report.Errors + report.Warnings << " findings\n";
    return report.Errors == 0 ? 0 : 1;
  } catch (const Quorvel::Error& error) {
    std::cerr << "layout_findings: " << error.what() << '\n';
    return 1;
  }
}
