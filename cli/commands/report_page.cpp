// `report`: one map as a self-contained HTML page, written whole to FILE or to standard output.
#include <future>
#include <memory>
#include <new>
#include <optional>

#include "cli/commands/commands.hpp"
#include "cli/render/output.hpp"
#include "cli/render/report_page.hpp"
#include "cli/replaced_file.hpp"
#include "cli/report.hpp"
#include "quorvel/check/map_check.hpp"
#include "quorvel/error.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"

namespace Quorvel {
namespace cli {

namespace {

struct Held {
  MapLayout Layout;
  LayoutAnalysis Analysis;
  CheckReport Report;
  std::optional<ExtractPaths> Paths;
};
// Reachable, so that leak checkers see it as kept, not lost.
Held* gHeld = nullptr;

}  // namespace

int WriteReport(const Options& options) {
  const std::string& path = options.Paths.front();
  try {
    // What the page is made of is kept to the end of the process: freeing a million tags'
    // strings one by one took a sixth of the time, and the system takes the memory back at once.
    gHeld = new Held{ReadLayout(path), {}, {}, {}};
    Held& held = *gHeld;
    MapLayout& layout = held.Layout;
    // The extraction paths take the longest to make: on a thread of their own, while the rest
    // is checked and the first of the page written.
    std::future<ExtractPaths> making = std::async(
        std::launch::async, [&objects = layout.Contents.Objects] { return ExtractPaths(objects); });
    std::optional<ExtractPaths>& paths = held.Paths;
    auto extractPaths = [&]() -> const ExtractPaths& {
      if (!paths) paths.emplace(making.get());
      return *paths;
    };
    // One analysis serves both: the checker takes the structure's overlaps from it and sweeps
    // the tags' pairs itself; the page lists the first pairs.
    LayoutAnalysis& analysis = held.Analysis = Analyse(layout);
    CheckReport& report = held.Report = CheckMap(layout, analysis, options.Checks);
    std::optional<ReplacedFile> file;
    if (options.OutputFile != "-") file.emplace(options.OutputFile, path);
    {
      Output out(file ? file->Descriptor() : 1);
      WriteReportPage(out, layout, analysis, report, extractPaths);
      out.Flush();
    }
    if (file) file->Commit();
    return 0;
  } catch (const OutputClosed&) {
    return 1;
  } catch (const Error& e) {
    ReportError(e.what());
  } catch (const OutputFileError& e) {
    ReportError(e.what());
  } catch (const std::bad_alloc&) {
    // Unwound: the temporary is gone already.
    ReportError(OutOfMemoryMessage(path));
  } catch (const std::runtime_error& e) {
    ReportError(options.OutputFile + ": " + e.what());
  }
  return 1;
}

}  // namespace cli
}  // namespace Quorvel
