#ifndef QUORVEL_RENDER_LAYOUT_SVG_HPP_
#define QUORVEL_RENDER_LAYOUT_SVG_HPP_

/// \file
/// \brief WriteLayoutSvg(): a map's layout as a self-contained SVG picture.
///
/// Throws what its Output throws (OutputClosed when the reader has gone, the write error) and
/// std::bad_alloc. It only reads the layout and analysis: several threads may draw one layout at
/// once, each to its own Output.

#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/render/export.hpp"
#include "quorvel/render/output.hpp"

namespace Quorvel {

/// Writes `layout` as an SVG picture: one row per kind of region against the file's offsets,
/// the tags, and the gaps and overlaps of `analysis`. The picture holds no script, no event
/// attribute and no external reference; every name in it is escaped.
QUORVEL_RENDER_API void WriteLayoutSvg(Output& out, const MapLayout& layout,
                                       const LayoutAnalysis& analysis);

}  // namespace Quorvel

#endif  // QUORVEL_RENDER_LAYOUT_SVG_HPP_
