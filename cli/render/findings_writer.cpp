// The findings of `check`: one line each, then the map's count, as text or JSON Lines.
#include "cli/render/json_escape.hpp"
#include "cli/render/layout_writers.hpp"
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
    out.Write("}\n");
    return;
  }
  WriteVisible(out, path);
  out.Write(": ");
  out.Write(SeverityName(finding.Level));
  out.Write(": ");
  out.Write(finding.Check);
  out.Write(" at ");
  out.WriteSignedHex32(finding.Offset);
  out.Write(": ");
  out.Write(finding.Message);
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

}  // namespace cli
}  // namespace Quorvel
