// The layout of a map as text (a table of regions, gaps and overlaps) and as JSON.
#include "cli/render/layout_writers.hpp"

#include "quorvel/describe/descriptions.hpp"
#include "quorvel/render/json_escape.hpp"
#include "quorvel/render/json_keys.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

// The keys of each record, made once from its description.
struct LayoutKeys {
  std::vector<std::string> layout = JsonKeysOf(
      "Layout", "{", {"FilePath", "FileLength", "Regions", "Gaps", "Overlaps", "OverlapsOmitted"});
  std::vector<std::string> region =
      JsonKeysOf("Region", "{", {"Kind", "Start", "Length", "Number", "Name"});
  std::vector<std::string> gap = JsonKeysOf("Gap", "{", {"Start", "Length"});
  std::vector<std::string> overlap =
      JsonKeysOf("Overlap", "{", {"Start", "Length", "First", "Second"});
  std::vector<std::string> side = JsonKeysOf("Side", "{", {"Kind", "Number"});
  // A region's opening up to its start's value, one per kind: `{"Kind":"tag","Start":`.
  std::vector<std::string> regionOpen = [this] {
    std::vector<std::string> opens;
    for (int kind = 0; kind <= static_cast<int>(RegionKind::Tag); ++kind) {
      opens.push_back(region[0] + '"' + KindName(static_cast<RegionKind>(kind)) + '"' + region[1]);
    }
    return opens;
  }();
};

const LayoutKeys& Keys() {
  static const LayoutKeys keys;
  return keys;
}

void WriteKind(Output& out, RegionKind kind) {
  out.Put('"');
  out.Write(KindName(kind));
  out.Put('"');
}

// A tag's number, null for a region that is not a tag's.
void WriteNumber(Output& out, const Region& region) {
  if (region.Kind == RegionKind::Tag) {
    out.WriteDecimal(static_cast<std::int64_t>(region.Number));
  } else {
    out.Write("null");
  }
}

// One side of an overlap: {"Kind":"tag","Number":5}.
void WriteSide(Output& out, const Region& region) {
  const std::vector<std::string>& key = Keys().side;
  WriteKey(out, key[0]);
  WriteKind(out, region.Kind);
  WriteKey(out, key[1]);
  WriteNumber(out, region);
  out.Put('}');
}

}  // namespace

void WriteLayoutJson(Output& out, const std::string& path, const MapLayout& layout,
                     const LayoutAnalysis& analysis) {
  const LayoutKeys& keys = Keys();
  out.Write(keys.layout[0]);
  WriteJsonPath(out, path);
  out.Write(keys.layout[1]);
  out.WriteDecimal(layout.FileLength);
  out.Write(keys.layout[2]);
  out.Put('[');
  const std::vector<std::string>& region = keys.region;
  bool first = true;
  for (const Region& each : analysis.Regions) {
    if (!first) out.Put(',');
    first = false;
    WriteKey(out, keys.regionOpen[static_cast<std::size_t>(each.Kind)]);
    out.WriteDecimal(each.Start);
    WriteKey(out, region[2]);
    out.WriteDecimal(each.Length);
    WriteKey(out, region[3]);
    WriteNumber(out, each);
    WriteKey(out, region[4]);
    // Every region has a name: null for one that is not a tag's, or a tag without a name.
    std::string_view name;
    if (each.Kind == RegionKind::Tag) name = layout.Contents.Objects.Name[each.Number];
    if (name.empty()) {
      out.Write("null");
    } else {
      WriteJsonString(out, name);
    }
    out.Put('}');
  }
  out.Put(']');
  out.Write(keys.layout[3]);
  out.Put('[');
  first = true;
  for (const Gap& gap : analysis.Gaps) {
    if (!first) out.Put(',');
    first = false;
    WriteKey(out, keys.gap[0]);
    out.WriteDecimal(gap.Start);
    WriteKey(out, keys.gap[1]);
    out.WriteDecimal(gap.Length);
    out.Put('}');
  }
  out.Put(']');
  out.Write(keys.layout[4]);
  out.Put('[');
  first = true;
  for (const Overlap& overlap : analysis.Overlaps) {
    if (!first) out.Put(',');
    first = false;
    WriteKey(out, keys.overlap[0]);
    out.WriteDecimal(overlap.Start);
    WriteKey(out, keys.overlap[1]);
    out.WriteDecimal(overlap.Length);
    WriteKey(out, keys.overlap[2]);
    WriteSide(out, overlap.First);
    WriteKey(out, keys.overlap[3]);
    WriteSide(out, overlap.Second);
    out.Put('}');
  }
  out.Put(']');
  out.Write(keys.layout[5]);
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
      const std::string_view name = layout.Contents.Objects.Name[region.Number];
      note = name.empty() ? "(no name)" : std::string(name);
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
