#ifndef QUORVEL_RENDER_REPORT_PAGE_HPP_
#define QUORVEL_RENDER_REPORT_PAGE_HPP_

/// \file
/// \brief WriteReportPage(): a map as a self-contained HTML page to explore it.
///
/// Throws what its Output throws (OutputClosed when the reader has gone, the write error), what
/// `extractPaths` throws, and std::bad_alloc. It only reads the layout, analysis and report:
/// several threads may write pages of one map at once, each to its own Output.

#include <functional>
#include <string>

#include "quorvel/check/map_check.hpp"
#include "quorvel/error.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/render/export.hpp"
#include "quorvel/render/output.hpp"

namespace Quorvel {

/// One map as a self-contained HTML page to explore it: the page's script and style inline
/// (allowed by a Content-Security-Policy that names their hashes and nothing else, so no request
/// can leave the page) and the map's summary, findings, layout, tag table and extraction paths
/// as JSON in a `<script type="application/json">` element. Nothing of the map becomes markup:
/// the script builds the page from the JSON with text nodes only. `extractPaths` is asked for
/// the tags' extraction paths only once the data that needs none is written, so that they can be
/// made meanwhile (on other threads).
QUORVEL_RENDER_API void WriteReportPage(Output& out, const MapLayout& layout,
                                        const LayoutAnalysis& analysis, const CheckReport& report,
                                        const std::function<const ExtractPaths&()>& extractPaths);

/// The page of a map whose table of contents could not be read: `error` (what reading `path`
/// threw) and the byte offset where the reading stopped, the header and the index header when
/// they could be read before it (the file is opened again, read only, for them), the finding
/// `check` makes of it, and no tags. Throws what its Output throws and std::bad_alloc; what
/// cannot be read again is left out, never thrown. Nothing is read for a NotSeekableError (a
/// pipe would wait for a writer).
QUORVEL_RENDER_API void WriteUnreadableReportPage(Output& out, const std::string& path,
                                                  const Error& error);

}  // namespace Quorvel

#endif  // QUORVEL_RENDER_REPORT_PAGE_HPP_
