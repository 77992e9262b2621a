// The layout and check commands: each map read through ReadLayout, one after another.
#include "cli/layout_commands.hpp"

#include <iostream>

#include "cli/json_escape.hpp"
#include "cli/map_check.hpp"
#include "cli/text_escape.hpp"
#include "quorvel/error.hpp"

namespace Quorvel {
namespace cli {

namespace {

// A file path may hold bytes that are not well-formed text, so it goes through WellFormedText
// before it is escaped. Both JSON outputs below write their FilePath this way.
void WriteJsonPath(Output& out, const std::string& path) {
  WriteJsonString(out, WellFormedText(path));
}

// Writes a sign and then the magnitude, so -16 appears as a minus before the hex of 16 and not as
// a large unsigned number. The negation is done in 64 bits, where even the lowest 32-bit value has
// a positive counterpart.
void WriteHex(Output& out, std::int64_t value) {
  if (value < 0) {
    out.Put('-');
    value = -value;
  }
  // Offsets and ends come from 32-bit values: their magnitude fits in 32 bits.
  out.WriteHex32(static_cast<std::uint32_t>(value));
}

// Writes one object on one line, with the regions, gaps and overlaps as three arrays. The JSON is
// put together by hand: first is set again before each array, and decides whether an element
// starts with a comma.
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
    // Number is used as an index into the tag table's names, so it is read for tag regions alone;
    // other kinds carry neither key.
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
    // Overlaps refer to their two regions by name, not by position in the Regions array.
    WriteJsonString(out, RegionName(overlap.First));
    out.Write(",\"Second\":");
    WriteJsonString(out, RegionName(overlap.Second));
    out.Put('}');
  }
  out.Write("]}\n");
}

void WriteRow(Output& out, std::string_view what, std::int64_t start, std::int64_t length,
              std::string_view note = {}) {
  out.Write("  ");
  out.Write(what);
  // Pads the first column to 14 characters, to line up with the heading in WriteLayoutText: "gap"
  // gets 11 spaces. A longer name pushes the rest to the right but keeps one space.
  out.WritePadding(what.size() < 14 ? 14 - what.size() : 1);
  WriteHex(out, start);
  out.Write("  ");
  out.WriteDecimal(length, 10);
  out.Write("  ");
  // The end is exclusive: start 0x100 with length 0x20 shows 0x120, which is also where an
  // adjoining region starts.
  WriteHex(out, start + length);
  if (!note.empty()) {
    out.Write("  ");
    WriteVisible(out, note);
  }
  out.Put('\n');
}

// Lists regions, then gaps, then overlaps in the same columns. The last column holds a tag's name,
// a remark, or the two regions that overlap.
void WriteLayoutText(Output& out, const std::string& path, const MapLayout& layout,
                     const LayoutAnalysis& analysis) {
  WriteVisible(out, path);
  out.Write(": ");
  out.WriteDecimal(layout.FileLength);
  out.Write(" bytes\n  Region        Start           Length  End\n");
  for (const Region& region : analysis.Regions) {
    std::string note;
    if (region.Kind == RegionKind::Tag) {
      const std::string& name = layout.Contents.Objects.Name[region.Number];
      note = name.empty() ? "(no name)" : name;
    }
    // A region that ends exactly at the file length is still inside. The remark follows a tag's
    // name after two spaces, or stands alone when there is no note yet.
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
}

const char* SeverityName(Severity level) { return level == Severity::Error ? "error" : "warning"; }

// Runs each(path, layout, analysis) for one map after another and returns the exit status. A false
// result from each marks the run as failed but does not stop it, so the remaining maps are still
// shown.
template <typename Each>
int ForEachMap(const Options& options, Output& out, Each each) {
  bool failed = false;
  try {
    for (const std::string& path : options.Paths) {
      // The inner try covers a single map, so one that cannot be read is reported and the next is
      // still tried.
      try {
        MapLayout layout = ReadLayout(path);
        LayoutAnalysis analysis = Analyse(layout);
        if (!each(path, layout, analysis)) failed = true;
        // Flushed after each map, so its rows are not held back while the next one is read, and
        // come before any error message about that one.
        out.Flush();
      } catch (const Error& error) {
        std::cerr << "quorvel: " << error.what() << std::endl;
        failed = true;
      }
    }
    out.Flush();
  } catch (const OutputClosed&) {
  } catch (const std::exception& error) {
    // Failures other than Error and a closed output end the run here, without trying the remaining
    // maps. A closed output ends it quietly, with the status reached so far.
    std::cerr << "quorvel: " << error.what() << std::endl;
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace

int ShowLayouts(const Options& options) {
  Output out(/*standard output=*/1);
  return ForEachMap(
      options, out,
      [&](const std::string& path, const MapLayout& layout, const LayoutAnalysis& analysis) {
        switch (options.OutputFormat) {
          case Format::Json:
            WriteLayoutJson(out, path, layout, analysis);
            break;
          case Format::Svg:
            WriteLayoutSvg(out, layout, analysis);
            break;
          default:
            WriteLayoutText(out, path, layout, analysis);
        }
        // Gaps and overlaps do not count as failures when a layout is merely shown, so the status
        // depends on whether the maps could be read and written.
        return true;
      });
}

// Writes a line for each finding and then a summary line for the map, even when nothing was found.
// In JSON both are objects with FilePath; a finding has the key Check, a summary has Errors and
// Warnings.
int CheckMaps(const Options& options) {
  Output out(/*standard output=*/1);
  bool json = options.OutputFormat == Format::Json;
  return ForEachMap(
      options, out,
      [&](const std::string& path, const MapLayout& layout, const LayoutAnalysis& analysis) {
        std::vector<Finding> findings = CheckMap(layout, analysis);
        std::int64_t errors = 0;
        for (const Finding& finding : findings) {
          if (finding.Level == Severity::Error) ++errors;
          if (json) {
            out.Write("{\"FilePath\":");
            WriteJsonPath(out, path);
            out.Write(",\"Check\":\"");
            out.Write(finding.Check);
            out.Write("\",\"Severity\":\"");
            out.Write(SeverityName(finding.Level));
            out.Write("\",\"Offset\":");
            out.WriteDecimal(finding.Offset);
            out.Write(",\"Message\":");
            WriteJsonString(out, finding.Message);
            out.Write("}\n");
          } else {
            WriteVisible(out, path);
            out.Write(": ");
            out.Write(SeverityName(finding.Level));
            out.Write(": ");
            out.Write(finding.Check);
            out.Write(" at ");
            WriteHex(out, finding.Offset);
            out.Write(": ");
            out.Write(finding.Message);
            out.Put('\n');
          }
        }
        // Whatever is not an error counts as a warning, in step with SeverityName: five findings
        // with two errors leave three warnings.
        auto warnings = static_cast<std::int64_t>(findings.size()) - errors;
        if (json) {
          out.Write("{\"FilePath\":");
          WriteJsonPath(out, path);
          out.Write(",\"Errors\":");
          out.WriteDecimal(errors);
          out.Write(",\"Warnings\":");
          out.WriteDecimal(warnings);
          out.Write("}\n");
        } else {
          WriteVisible(out, path);
          out.Write(": ");
          out.WriteDecimal(errors);
          out.Write(errors == 1 ? " error, " : " errors, ");
          out.WriteDecimal(warnings);
          out.Write(warnings == 1 ? " warning\n" : " warnings\n");
        }
        // With Strict a single warning fails the map; otherwise only errors do. ForEachMap turns a
        // false into exit status 1.
        return options.Strict ? findings.empty() : errors == 0;
      });
}

}  // namespace cli
}  // namespace Quorvel
