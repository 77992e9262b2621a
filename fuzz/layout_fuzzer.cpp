// Arbitrary bytes through what the tool makes of a map beyond reading it: the layout (regions,
// gaps, overlaps), every check, the SVG picture, the report page and the paths extraction would
// write to.
// Either that all completes or a Quorvel::Error is thrown by the reading; anything else is a
// finding. Extraction paths must stay inside the folder: no component empty, "." or "..", none
// holding a separator, a byte Windows refuses, a reserved name or more than 255 bytes. The
// report page's data must hold no character that could end or change its <script> element.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.hpp"
#include "quorvel/check/map_check.hpp"
#include "quorvel/check/map_examination.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/error.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/render/layout_svg.hpp"
#include "quorvel/render/report_page.hpp"

namespace {

struct Discard final : Quorvel::BlockSink {
  void Take(Quorvel::Block) override {}
};

struct Kept final : Quorvel::BlockSink {
  std::string Text;
  void Take(Quorvel::Block block) override { Text.append(block.View()); }
};

void CheckReportData(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"map-data\">";
  std::size_t start = page.find(open);
  if (start == std::string::npos) Quorvel::fuzz::Fail("the page has no data");
  start += open.size();
  std::size_t end = page.find("</script>", start);
  std::string_view data(page.data() + start, end - start);
  if (data.find_first_of("<>&") != std::string_view::npos ||
      data.find("\xe2\x80\xa8") != std::string_view::npos ||
      data.find("\xe2\x80\xa9") != std::string_view::npos) {
    Quorvel::fuzz::Fail("the report's data holds markup characters");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    Quorvel::MapFile file = Quorvel::MapFile::FromBytes(data, size, "fuzz.map");
    // Capped: without a cap, n tags over one byte are n^2/2 findings, which is what the cap is
    // for; a thousand a check still has every kind of message made.
    for (const Quorvel::Finding& finding : Quorvel::CheckMap(file, {{}, {}, 1000}).Findings) {
      if (!Quorvel::fuzz::IsWellFormedUtf8(finding.Message))
        Quorvel::fuzz::Fail("a message is not UTF-8");
    }
    Quorvel::MapExamination examination = Quorvel::ExamineMap(file);
    const Quorvel::MapLayout& layout = examination.Layout;
    Discard discard;
    Quorvel::Output out(discard);
    Quorvel::WriteLayoutSvg(out, layout, examination.Analysis);
    out.Flush();
    Quorvel::ExtractPaths paths(layout.Contents.Objects);
    Kept page;
    {
      Quorvel::Output pageOut(page);
      Quorvel::WriteReportPage(pageOut, layout, examination.Analysis, examination.Report,
                               [&]() -> const Quorvel::ExtractPaths& { return paths; });
      pageOut.Flush();
    }
    CheckReportData(page.Text);
    if (paths.size() != layout.Contents.Objects.Name.size())
      Quorvel::fuzz::Fail("a tag has no path");
    for (std::size_t tag = 0; tag < paths.size(); ++tag) {
      for (const std::string& folder : paths.Components(paths[tag].Folder))
        Quorvel::fuzz::CheckPathComponent(folder);
      Quorvel::fuzz::CheckPathComponent(std::string(paths[tag].File));
    }
  } catch (const Quorvel::Error&) {
  }
  return 0;
}
