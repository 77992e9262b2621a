// Opens one map as a MapFile and does one thing with it, then prints the process's peak
// resident memory: the MapFile alone, its layout, its checks, or the layout, analysis and
// checks together. bench/examine.sh compares them.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "quorvel/check/map_check.hpp"
#include "quorvel/check/map_examination.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "file" && what != "layout" && what != "check" && what != "examine") {
    std::fprintf(stderr, "usage: quorvel-examine-once file|layout|check|examine MAP\n");
    return 2;
  }
  std::size_t count = 0;
  try {
    Quorvel::MapFile file(argv[2]);
    if (what == "file") {
      count = file.TagCount();
    } else if (what == "layout") {
      Quorvel::MapLayout layout = Quorvel::ReadLayout(file);
      count = Quorvel::Analyse(layout).Regions.size();
    } else if (what == "check") {
      count = Quorvel::CheckMap(file).Findings.size();
    } else {
      count = Quorvel::ExamineMap(file).Report.Findings.size();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvel-examine-once: %s\n", error.what());
    return 1;
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s: %zu, peak RSS %ld KiB\n", what.c_str(), count, usage.ru_maxrss);
  return 0;
}
