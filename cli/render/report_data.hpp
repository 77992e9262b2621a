#ifndef QUORVEL_CLI_RENDER_REPORT_DATA_HPP_
#define QUORVEL_CLI_RENDER_REPORT_DATA_HPP_

#include "cli/render/output.hpp"
#include "quorvel/check/map_check.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"

namespace Quorvel {
namespace cli {

// The report page's data: one JSON object, safe inside an HTML <script> element.
//   FilePath, FileLength, PrimaryMagic, SecondaryMagic, Header{...}, Index{...}: as `dump`
//   Findings [{Check, Severity, Offset, Message, Tags, Omitted}], Errors, Warnings: as `check`
//   Structure [{Kind, Start, Length}], Gaps, Overlaps, OverlapsOmitted: as `layout`
//   Classes   the class codes, each once; Tags.Class holds an index into it
//   Prefixes  name prefixes up to and including the last `\`, each once; a tag's name is
//             Prefixes[Tags.Prefix] + Tags.Leaf (names of one folder share their prefix)
//   Folders   [[parent, name], ...] the folders extract makes, folder 0 (the output folder)
//             left out, so that folder f is Folders[f - 1]
//   Tags      one array per column, in table order: Class, Prefix, Leaf, Identifier, Offset,
//             Size, FileOffset, Folder, File; File is 0 where the file's name is the name's
//             last component (split on `\` and `/`) with "." and the class code less its
//             trailing spaces after it (no "." when nothing is left), else the name itself
void WriteReportData(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis,
                     const CheckReport& report, const ExtractPaths& paths);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_RENDER_REPORT_DATA_HPP_
