// The findings of `check`: one line each, then the map's count, as text or JSON Lines.
#include "cli/render/layout_writers.hpp"
#include "quorvel/render/json_escape.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

void WriteFinding(Output& out, bool json, const std::string& path, const Finding& finding) {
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
    out.Write(",\"Tags\":[");
    for (std::size_t i = 0; i < finding.Tags.size(); ++i) {
      if (i > 0) out.Put(',');
      out.WriteDecimal(static_cast<std::int64_t>(finding.Tags[i]));
    }
    out.Write("],\"Omitted\":");
    out.WriteDecimal(static_cast<std::int64_t>(finding.Omitted));
    out.Write("}\n");
    return;
  }
  WriteVisible(out, path);
  out.Write(": ");
  out.Write(SeverityName(finding.Level));
  out.Write(": ");
  out.Write(finding.Check);
  out.Write(" at ");
  out.WriteSignedHex(finding.Offset);
  out.Write(": ");
  // Messages quote names through VisibleText() already; any other text in them is shown too.
  WriteVisible(out, finding.Message);
  out.Put('\n');
}

void WriteFindingCounts(Output& out, bool json, const std::string& path, std::int64_t errors,
                        std::int64_t warnings) {
  if (json) {
    out.Write("{\"FilePath\":");
    WriteJsonPath(out, path);
    out.Write(",\"Errors\":");
    out.WriteDecimal(errors);
    out.Write(",\"Warnings\":");
    out.WriteDecimal(warnings);
    out.Write("}\n");
    return;
  }
  WriteVisible(out, path);
  out.Write(": ");
  out.WriteDecimal(errors);
  out.Write(errors == 1 ? " error, " : " errors, ");
  out.WriteDecimal(warnings);
  out.Write(warnings == 1 ? " warning\n" : " warnings\n");
}

void WriteUnreadableFinding(Output& out, bool json, const std::string& path,
                            std::optional<std::int64_t> offset, const std::string& message) {
  if (json) {
    out.Write("{\"FilePath\":");
    WriteJsonPath(out, path);
    out.Write(",\"Check\":\"unreadable\",\"Severity\":\"error\",\"Offset\":");
    if (offset) {
      out.WriteDecimal(*offset);
    } else {
      out.Write("null");
    }
    out.Write(",\"Message\":");
    WriteJsonString(out, WellFormedText(message));
    out.Write(",\"Tags\":[],\"Omitted\":0}\n");
    WriteFindingCounts(out, json, path, 1, 0);
    return;
  }
  WriteVisible(out, path);
  out.Write(": error: unreadable");
  if (offset) {
    out.Write(" at ");
    out.WriteSignedHex(*offset);
  }
  out.Write(": ");
  WriteVisible(out, message);
  out.Put('\n');
}

void WriteMapTotals(Output& out, bool json, const MapTotals& totals) {
  auto number = [&](const std::atomic<std::size_t>& value) {
    out.WriteDecimal(static_cast<std::int64_t>(value.load()));
  };
  if (json) {
    out.Write("{\"Maps\":");
    number(totals.Maps);
    out.Write(",\"WithErrors\":");
    number(totals.WithErrors);
    out.Write(",\"WithWarningsOnly\":");
    number(totals.WithWarningsOnly);
    out.Write(",\"Unreadable\":");
    number(totals.Unreadable);
    out.Write("}\n");
    return;
  }
  number(totals.Maps);
  out.Write(" maps: ");
  number(totals.WithErrors);
  out.Write(" with errors, ");
  number(totals.WithWarningsOnly);
  out.Write(" with warnings only, ");
  number(totals.Unreadable);
  out.Write(" unreadable\n");
}

}  // namespace cli
}  // namespace Quorvel
