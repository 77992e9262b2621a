#ifndef QUORVEL_CLI_RENDER_LAYOUT_WRITERS_HPP_
#define QUORVEL_CLI_RENDER_LAYOUT_WRITERS_HPP_

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "quorvel/check/map_check.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/render/output.hpp"

namespace Quorvel {
namespace cli {

// One map's layout: a table of its regions, gaps and overlaps; one JSON object. Its SVG
// picture is the render library's (quorvel/render/layout_svg.hpp).
void WriteLayoutText(Output& out, const std::string& path, const MapLayout& layout,
                     const LayoutAnalysis& analysis);
void WriteLayoutJson(Output& out, const std::string& path, const MapLayout& layout,
                     const LayoutAnalysis& analysis);

// One finding of `check` as a text line or a JSON line, and a map's count of them
// (findings_writer.cpp).
void WriteFinding(Output& out, bool json, const std::string& path, const Finding& finding);
void WriteFindingCounts(Output& out, bool json, const std::string& path, std::int64_t errors,
                        std::int64_t warnings);
// A map that could not be read, as a finding ("unreadable", an error, at the error's offset
// or none), then in JSON its count line.
void WriteUnreadableFinding(Output& out, bool json, const std::string& path,
                            std::optional<std::int64_t> offset, const std::string& message);

// How the maps of a run fared, counted as their findings are made (on any worker thread).
struct MapTotals {
  std::atomic<std::size_t> Maps{0};
  std::atomic<std::size_t> WithErrors{0};  // unreadable ones included
  std::atomic<std::size_t> WithWarningsOnly{0};
  std::atomic<std::size_t> Unreadable{0};
};
// "N maps: E with errors, W with warnings only, U unreadable", or its JSON object.
void WriteMapTotals(Output& out, bool json, const MapTotals& totals);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_RENDER_LAYOUT_WRITERS_HPP_
