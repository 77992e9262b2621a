// The layout of a map as text (a table of regions, gaps and overlaps) and as JSON.
#include "cli/render/layout_writers.hpp"

#include "quorvel/describe/descriptions.hpp"
#include "quorvel/render/json_escape.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

// One side of an overlap: {"Kind":"tag","Number":5}, Number null for a structural region.
void WriteSide(Output& out, const Region& region) {
  out.Write("{\"Kind\":\"");
  out.Write(KindName(region.Kind));
  out.Write("\",\"Number\":");
  if (region.Kind == RegionKind::Tag) {
    out.WriteDecimal(static_cast<std::int64_t>(region.Number));
  } else {
    out.Write("null");
  }
  out.Put('}');
}

}  // namespace

void WriteLayoutJson(Output& out, const std::string& path, const MapLayout& layout,
                     const LayoutAnalysis& analysis) {
  out.Write("{\"FilePath\":");
  WriteJsonPath(out, path);
  out.Write(",\"FileLength\":");
  out.WriteDecimal(layout.FileLength);
  out.Write(",\"Regions\":[");
  bool first = true;
  for (const Region& region : analysis.Regions) {
    out.Write(first ? "{\"Kind\":\"" : ",{\"Kind\":\"");
    first = false;
    out.Write(KindName(region.Kind));
    out.Write("\",\"Start\":");
    out.WriteDecimal(region.Start);
    out.Write(",\"Length\":");
    out.WriteDecimal(region.Length);
    // Every region has both: null for the regions that are not a tag's.
    if (region.Kind == RegionKind::Tag) {
      out.Write(",\"Number\":");
      out.WriteDecimal(static_cast<std::int64_t>(region.Number));
      out.Write(",\"Name\":");
      const std::string& name = layout.Contents.Objects.Name[region.Number];
      if (name.empty()) {
        out.Write("null");
      } else {
        WriteJsonString(out, name);
      }
    } else {
      out.Write(",\"Number\":null,\"Name\":null");
    }
    out.Put('}');
  }
  out.Write("],\"Gaps\":[");
  first = true;
  for (const Gap& gap : analysis.Gaps) {
    out.Write(first ? "{\"Start\":" : ",{\"Start\":");
    first = false;
    out.WriteDecimal(gap.Start);
    out.Write(",\"Length\":");
    out.WriteDecimal(gap.Length);
    out.Put('}');
  }
  out.Write("],\"Overlaps\":[");
  first = true;
  for (const Overlap& overlap : analysis.Overlaps) {
    out.Write(first ? "{\"Start\":" : ",{\"Start\":");
    first = false;
    out.WriteDecimal(overlap.Start);
    out.Write(",\"Length\":");
    out.WriteDecimal(overlap.Length);
    out.Write(",\"First\":");
    WriteSide(out, overlap.First);
    out.Write(",\"Second\":");
    WriteSide(out, overlap.Second);
    out.Put('}');
  }
  out.Write("],\"OverlapsOmitted\":");
  out.WriteDecimal(static_cast<std::int64_t>(analysis.OmittedTagOverlaps));
  out.Write("}\n");
}

namespace {

void WriteRow(Output& out, std::string_view what, std::int64_t start, std::int64_t length,
              std::string_view note = {}) {
  out.Write("  ");
  out.Write(what);
  out.WritePadding(what.size() < 14 ? 14 - what.size() : 1);
  out.WriteSignedHex(start);
  out.Write("  ");
  out.WriteDecimal(length, 10);
  out.Write("  ");
  out.WriteSignedHex(start + length);
  if (!note.empty()) {
    out.Write("  ");
    WriteVisible(out, note);
  }
  out.Put('\n');
}

// The table's headings: the region's (what it is, where it starts, its length), each over its
// column as WriteRow() lays them out, then the end, which follows from them.
void WriteHeadings(Output& out) {
  static const std::string headings = [] {
    const ResultDescription& region = DescriptionOf("Region");
    const std::string_view what = region.Field("Kind").Heading;
    const std::string_view start = region.Field("Start").Heading;
    const std::string_view length = region.Field("Length").Heading;
    std::string line = "  " + std::string(what);
    line.append(what.size() < 14 ? 14 - what.size() : 1, ' ');
    // A start is 10 characters wide (0x and 8 digits); a length, right-aligned in 10.
    line += start;
    line.append(start.size() < 10 ? 10 - start.size() : 0, ' ');
    line += "  ";
    line.append(length.size() < 10 ? 10 - length.size() : 0, ' ');
    line += length;
    line += "  End\n";
    return line;
  }();
  out.Write(headings);
}

}  // namespace

void WriteLayoutText(Output& out, const std::string& path, const MapLayout& layout,
                     const LayoutAnalysis& analysis) {
  WriteVisible(out, path);
  out.Write(": ");
  out.WriteDecimal(layout.FileLength);
  out.Write(" bytes\n");
  WriteHeadings(out);
  for (const Region& region : analysis.Regions) {
    std::string note;
    if (region.Kind == RegionKind::Tag) {
      const std::string& name = layout.Contents.Objects.Name[region.Number];
      note = name.empty() ? "(no name)" : name;
    }
    if (region.Start < 0 || region.End() > layout.FileLength) {
      note += note.empty() ? "outside the file" : "  outside the file";
    }
    WriteRow(out, RegionName(region), region.Start, region.Length, note);
  }
  for (const Gap& gap : analysis.Gaps) WriteRow(out, "gap", gap.Start, gap.Length);
  for (const Overlap& overlap : analysis.Overlaps) {
    WriteRow(out, "overlap", overlap.Start, overlap.Length,
             RegionName(overlap.First) + " and " + RegionName(overlap.Second));
  }
  if (analysis.OmittedTagOverlaps > 0) {
    out.Write("  ");
    out.WriteDecimal(static_cast<std::int64_t>(analysis.OmittedTagOverlaps));
    out.Write(" more overlapping pairs of tags are not listed\n");
  }
}

}  // namespace cli
}  // namespace Quorvel
