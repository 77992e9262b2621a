// The render library as a host uses it, built against an installed copy: a map's layout as an
// SVG picture, or the map as a report page, on standard output.
#include <quorvel/quorvel.hpp>
#include <quorvel/render/layout_svg.hpp>
#include <quorvel/render/output.hpp>
#include <quorvel/render/report_page.hpp>

#include <exception>
#include <iostream>
#include <optional>
#include <string>

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[2] : "";
  if (what != "svg" && what != "page") {
    std::cerr << "usage: drawer MAP svg|page\n";
    return 2;
  }
  try {
    Quorvel::MapFile file(argv[1]);
    Quorvel::MapExamination examination = Quorvel::ExamineMap(file);
    Quorvel::Output out(/*standard output=*/1);
    if (what == "svg") {
      Quorvel::WriteLayoutSvg(out, examination.Layout, examination.Analysis);
    } else {
      std::optional<Quorvel::ExtractPaths> paths;
      Quorvel::WriteReportPage(
          out, examination.Layout, examination.Analysis, examination.Report,
          [&]() -> const Quorvel::ExtractPaths& { return paths.emplace(file); });
    }
    out.Flush();
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
