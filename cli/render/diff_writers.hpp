#ifndef QUORVEL_CLI_RENDER_DIFF_WRITERS_HPP_
#define QUORVEL_CLI_RENDER_DIFF_WRITERS_HPP_

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/render/writer.hpp"
#include "quorvel/diff/map_diff.hpp"
#include "quorvel/map/map.hpp"
#include "quorvel/render/output.hpp"

namespace Quorvel {
namespace cli {

// What is shown of a diff beside its changes.
struct DiffShown {
  bool Stat = false;   // text: the table of bytes per class; JSON: the summary's Stat
  bool Intro = false;  // text: a line "diff A B" first (one pair of many)
};

// One diff of map `a` to map `b` (the maps `diff` was made of), as text (a line per change,
// the summary and the verdict), JSON Lines (DiffStart, a line per change, DiffSummary) or CSV
// rows (under DiffCsvHeader(), which the Framing writes). Keys, columns and headings are the
// descriptions' (DiffStart, FieldChange, TagChange, ClassStat, DiffSummary). Throws
// std::logic_error when a description lists a field this writer does not write.
void WriteDiff(Output& out, Format format, const MapDiff& diff, const Map& a, const Map& b,
               DiffShown shown);

// The CSV header row, LF included: TagChange's columns, then FieldChange's.
std::string_view DiffCsvHeader();

// "1,234,567".
std::string Thousands(std::int64_t count);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_RENDER_DIFF_WRITERS_HPP_
