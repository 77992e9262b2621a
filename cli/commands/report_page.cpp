// `report`: one map as a self-contained HTML page, written whole to FILE or to standard output.
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/commands/commands.hpp"
#include "cli/replaced_file.hpp"
#include "cli/report.hpp"
#include "quorvel/check/map_examination.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/error.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/render/output.hpp"
#include "quorvel/render/report_page.hpp"

namespace Quorvel {
namespace cli {

namespace {

struct Held {
  explicit Held(const std::string& path) : File(path) {}
  MapFile File;
  std::optional<MapExamination> Examination;  // refers to File's table
  std::optional<ExtractPaths> Paths;
};
// Reachable, so that leak checkers see it as kept, not lost.
Held* gHeld = nullptr;

// The page of a map that could not be read, said once on stderr: exit status 1 all the same.
int WriteUnreadableReport(const Options& options, const Error& error) {
  const std::string& path = options.Paths.front();
  ReportError(error.what());
  std::optional<ReplacedFile> file;
  if (options.Report.File != "-") file.emplace(options.Report.File, path);
  {
    Output out(file ? file->Descriptor() : 1);
    WriteUnreadableReportPage(out, path, error);
    out.Flush();
  }
  if (file) file->Commit();
  return 1;
}

}  // namespace

int WriteReport(const Options& options) {
  const std::string& path = options.Paths.front();
#ifdef __GLIBC__
  // One map, whose big arrays are each freed once the page no longer needs them: mapped on
  // their own, each goes back to the system when freed, where the tool would keep it for a
  // next map (main()). On a million tags the peak is some 35 MB lower.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  try {
    // What the page is made of is kept to the end of the process: freeing a million tags'
    // strings one by one took a sixth of the time, and the system takes the memory back at once.
    try {
      gHeld = new Held(path);
    } catch (const OpenError&) {
      throw;  // no map to tell of
    } catch (const Error& e) {
      return WriteUnreadableReport(options, e);
    }
    Held& held = *gHeld;
    const MapExamination* examined = nullptr;
    try {
      MapExamination& made = held.Examination.emplace(ExamineMap(held.File, options.Check.Checks));
      // The page shows the gaps and overlaps, not every region: 24 bytes a tag freed before
      // the paths are made.
      std::vector<Region>().swap(made.Analysis.Regions);
      examined = &made;
    } catch (const Error& e) {  // the file changed or failed under the checks
      return WriteUnreadableReport(options, e);
    }
    // The extraction paths take the longest to make: on a thread of their own, while the first
    // of the page is written. Not while the map is checked: the checks' arrays and the paths'
    // would be held at once (1M tags: about 8 MB more at the peak, for 0.1-0.3 s less).
    // When the system has no thread to give, they are made on this one when first needed.
    // One thread: each more holds its own part of the folders meanwhile (1M tags: 1 thread
    // 2.1 s and 234 MB for the whole report, 4 threads 1.4 s and 333 MB, 15 1.6 s and 455 MB).
    auto make = [&file = held.File] { return ExtractPaths(file, 1); };
    std::future<ExtractPaths> making;
    try {
      making = std::async(std::launch::async, make);
    } catch (const std::system_error&) {
      making = std::async(std::launch::deferred, make);
    }
    std::optional<ExtractPaths>& paths = held.Paths;
    auto extractPaths = [&]() -> const ExtractPaths& {
      if (!paths) paths.emplace(making.get());
      return *paths;
    };
    const MapExamination& examination = *examined;
    const MapLayout& layout = examination.Layout;
    const LayoutAnalysis& analysis = examination.Analysis;
    const CheckReport& report = examination.Report;
    std::optional<ReplacedFile> file;
    if (options.Report.File != "-") file.emplace(options.Report.File, path);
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
    ReportError(options.Report.File + ": " + e.what());
  }
  return 1;
}

}  // namespace cli
}  // namespace Quorvel
