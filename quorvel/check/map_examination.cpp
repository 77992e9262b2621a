/*
 * Gathers a map's layout, analysis and findings, checking the options before any of these are made
 * so that a misspelt check name fails first. ExamineMap keeps all three, with overlapping tag
 * pairs listed in the analysis; the CheckMap overloads return only the report.
 */
#include "quorvel/check/map_examination.hpp"

#include <utility>

#include "quorvel/data/map_file.hpp"

namespace Quorvel {

MapExamination ExamineMap(const MapFile& file, const CheckOptions& options) {
  ValidateCheckOptions(options);
  MapLayout layout = ReadLayout(file);
  LayoutAnalysis analysis = Analyse(layout);
  CheckReport report = CheckMap(layout, analysis, options);
  return {std::move(layout), std::move(analysis), std::move(report)};
}

// The checker sweeps the tags' pairs itself, under its own cap: the analysis need not.
CheckReport CheckMap(const MapFile& file, const CheckOptions& options) {
  ValidateCheckOptions(options);
  MapLayout layout = ReadLayout(file);
  return CheckMap(layout, Analyse(layout, kNoTagOverlaps), options);
}

CheckReport CheckMap(const std::string& path, const CheckOptions& options) {
  ValidateCheckOptions(options);
  // The temporary MapFile lives until this call returns, so the layout never outlasts the table it
  // refers to.
  return CheckMap(MapFile(path), options);
}

CheckReport CheckMap(Stream& stream, const std::string& path, const CheckOptions& options) {
  ValidateCheckOptions(options);
  MapLayout layout = ReadLayout(stream, path);
  return CheckMap(layout, Analyse(layout, kNoTagOverlaps), options);
}

}  // namespace Quorvel
