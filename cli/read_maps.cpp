/*
 * Writes each listed map's tags in turn through one writer, picked by the output format.
 * ReadMaps() opens a map read-only, hands the writer the rows the filter matches between
 * BeginMap() and EndMap(), and flushes before the next map. An Error from one map is reported and
 * the loop goes on; an exception reaching the outer try ends the run.
 */
#include "cli/read_maps.hpp"

#include <iostream>

#include "cli/output.hpp"
#include "quorvel/error.hpp"

namespace Quorvel {
namespace cli {

namespace {

std::unique_ptr<Writer> MakeWriter(Output& out, const Options& options) {
  switch (options.OutputFormat) {
    case Format::Json:
      return MakeJsonWriter(out, options.Shown);
    case Format::Csv:
      return MakeCsvWriter(out);
    case Format::Text:
      break;
  }
  return MakeTextWriter(out, options.Shown);
}

}  // namespace

int ReadMaps(const Options& options, int descriptor) {
  Output out(descriptor);
  bool failed = false;
  try {
    std::unique_ptr<Writer> writer = MakeWriter(out, options);
    for (const std::string& path : options.Paths) {
      try {
        Map map(path, FileMode::Open, FileAccess::Read);
        writer->BeginMap(map);
        if (options.Shown.Tags) {
          for (std::size_t i = 0; i < map.Objects.Name.size(); ++i) {
            if (options.Filter.Matches(map, i)) writer->Tag(RowOf(map, i));
          }
        }
        writer->EndMap();
        out.Flush();
      } catch (const Error& error) {
        // Messages start with the path already.
        std::cerr << "quorvel: " << error.what() << std::endl;
        failed = true;
      }
    }
    out.Flush();
  } catch (const OutputClosed&) {
    // Output closed early does not count as a failure, so the status depends on maps that failed
    // before.
    return failed ? 1 : 0;
  } catch (const std::exception& error) {
    std::cerr << "quorvel: " << error.what() << std::endl;
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace cli
}  // namespace Quorvel
