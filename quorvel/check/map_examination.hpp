#ifndef QUORVEL_CHECK_MAP_EXAMINATION_HPP_
#define QUORVEL_CHECK_MAP_EXAMINATION_HPP_

/// \file
/// \brief ExamineMap(): a map's layout, its analysis and its findings in one call.

#include "quorvel/check/map_check.hpp"
#include "quorvel/export.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"

namespace Quorvel {

class MapFile;

/// A map's layout, the analysis of that layout and its findings, made together. Layout refers
/// to the MapFile's table: a MapExamination must not outlive the MapFile it was made from.
///
/// Threads: immutable once made; any number of threads may read one at once.
struct MapExamination {
  /// Where each piece of the table of contents lies (ReadLayout()).
  MapLayout Layout;
  /// Its regions in order, gaps and overlaps, the first kListedTagOverlaps pairs of tags'
  /// data listed (Analyse()).
  LayoutAnalysis Analysis;
  /// The findings (CheckMap()).
  CheckReport Report;
};

/// The layout, its analysis and the checks of the map `file` holds, from its own table: the
/// map is read once. Safe to call from many threads at once on one MapFile.
///
/// Throws ArgumentError for an unknown check name (before anything is read), MapChangedError
/// when the file changed since its table was read, and what reading it throws
/// (EndOfStreamError, ReadError).
QUORVEL_API MapExamination ExamineMap(const MapFile& file, const CheckOptions& options = {});

}  // namespace Quorvel

#endif  // QUORVEL_CHECK_MAP_EXAMINATION_HPP_
