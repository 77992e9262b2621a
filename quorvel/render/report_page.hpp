#ifndef QUORVEL_RENDER_REPORT_PAGE_HPP_
#define QUORVEL_RENDER_REPORT_PAGE_HPP_

/// \file
/// \brief WriteReportPage(): a map as a self-contained HTML page to explore it.
///
/// Throws what its Output throws (OutputClosed when the reader has gone, the write error), what
/// `extractPaths` throws, and std::bad_alloc. It only reads the layout, analysis and report:
/// several threads may write pages of one map at once, each to its own Output.

#include <functional>

#include "quorvel/check/map_check.hpp"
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

}  // namespace Quorvel

#endif  // QUORVEL_RENDER_REPORT_PAGE_HPP_
