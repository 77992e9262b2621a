// `report`: one map as a self-contained HTML page, written whole to FILE or to standard output.
#include <memory>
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

int WriteReport(const Options& options) {
  const std::string& path = options.Paths.front();
  try {
    MapLayout layout = ReadLayout(path);
    // One analysis serves both: the checker takes the structure's overlaps from it and sweeps
    // the tags' pairs itself; the page lists the first pairs.
    LayoutAnalysis analysis = Analyse(layout);
    CheckReport report = CheckMap(layout, analysis, options.Checks);
    ExtractPaths paths(layout.Contents.Objects);
    if (options.OutputFile == "-") {
      Output out(1);
      WriteReportPage(out, layout, analysis, report, paths);
      out.Flush();
      return 0;
    }
    ReplacedFile file(options.OutputFile, path);
    {
      Output out(file.Descriptor());
      WriteReportPage(out, layout, analysis, report, paths);
      out.Flush();
    }
    file.Commit();
    return 0;
  } catch (const OutputClosed&) {
    return 1;
  } catch (const Error& e) {
    ReportError(e.what());
  } catch (const OutputFileError& e) {
    ReportError(e.what());
  } catch (const std::runtime_error& e) {
    ReportError(options.OutputFile + ": " + e.what());
  }
  return 1;
}

}  // namespace cli
}  // namespace Quorvel
