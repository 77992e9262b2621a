#ifndef QUORVEL_RENDER_INTERNAL_REPORT_DATA_HPP_
#define QUORVEL_RENDER_INTERNAL_REPORT_DATA_HPP_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quorvel/check/map_check.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/map/map_header_info.hpp"
#include "quorvel/map/map_index_header_info.hpp"
#include "quorvel/render/output.hpp"

namespace Quorvel {
namespace internal {

// The report page's data: one JSON object, safe inside an HTML <script> element.
//   FilePath, FileLength, PrimaryMagic, SecondaryMagic, Header{...}, Index{...}: as `dump`
//   AbsolutePath  FilePath made absolute, for the copied command
//   Unreadable    null, or {Message, Offset} for a map whose table could not be read
//                 (WriteUnreadableReportData)
//   Findings [{Check, Severity, Offset, Message, Tags, Omitted}], Errors, Warnings: as `check`
//   Structure [{Kind, Start, Length}], Gaps, Overlaps, OverlapsOmitted: as `layout`
//   Classes   the class codes, each once; Tags.Class holds an index into it
//   Tags      one column per field, in table order: Class, Identifier, Offset, Size, Folder
//             (where extract writes the tag) and InFolder packed in strings (FieldType::Packed),
//             Name and File arrays. A tag's FileOffset is Offset less SecondaryMagic (32 bits).
//             With InFolder 1 the name is the names of the tag's folders from the top, each
//             followed by `\`, then Name; with 0 it is Name. File is 0 where the file's name
//             is the name's last component (split on `\` and `/`) with "." and the class code
//             less its trailing spaces after it (no "." when nothing is left), else the name
//             itself.
//   Folders   [[parent, name], ...] the folders extract makes, folder 0 (the output folder)
//             left out, so that folder f is Folders[f - 1]
//   NameOrder the tags' numbers by their names' bytes, ties in table order (packed)
// `extractPaths` is asked for the paths only once the columns that need none are written, so
// that they can be made meanwhile.
void WriteReportData(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis,
                     const CheckReport& report,
                     const std::function<const ExtractPaths&()>& extractPaths);

// What was read of a map before its table of contents could not be: the error that stopped the
// reading, the header and index header when they came before it.
struct UnreadableMap {
  std::string FilePath;
  std::int64_t FileLength = 0;
  std::string Message;
  std::optional<std::int64_t> Offset;
  std::int32_t PrimaryMagic = 0;
  std::int32_t SecondaryMagic = 0;
  std::optional<MapHeaderInfo> Header;
  std::optional<MapIndexHeaderInfo> Index;  // only with Header
};

// The same object for such a map: the error as Unreadable and as the one finding, what was read,
// the regions it lies in, and no tags.
void WriteUnreadableReportData(Output& out, const UnreadableMap& map);

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_RENDER_INTERNAL_REPORT_DATA_HPP_
