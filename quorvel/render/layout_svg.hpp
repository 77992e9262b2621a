#ifndef QUORVEL_RENDER_LAYOUT_SVG_HPP_
#define QUORVEL_RENDER_LAYOUT_SVG_HPP_

/// \file
/// \brief WriteLayoutSvg(): a map's layout as a self-contained SVG picture.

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
