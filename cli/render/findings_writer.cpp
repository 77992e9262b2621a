// The findings of `check`: one line each, then the map's count, as text or JSON Lines.
#include "cli/render/layout_writers.hpp"
#include "quorvel/render/json_escape.hpp"
#include "quorvel/render/json_keys.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

// Writes the results of a check, one record per line, as text or as JSON according to the `json`
// flag. The JSON branches alternate prepared key texts with values, so a value is tied to its key
// only by the index into a shared list. Those lists are built on first use and then reused by
// later calls. The two finding writers share one list, and the JSON form of an unreadable map also
// passes through the count writer.
const std::vector<std::string>& FindingKeys() {
  // The order of these names fixes the indexes 0 to 6 in both WriteFinding() and
  // WriteUnreadableFinding(), so a change here must be made in both.
  static const std::vector<std::string> keys = JsonKeysOf(
      "Finding", "{", {"FilePath", "Check", "Severity", "Offset", "Message", "Tags", "Omitted"});
  return keys;
}

const std::vector<std::string>& CountKeys() {
  static const std::vector<std::string> keys =
      JsonKeysOf("CheckSummary", "{", {"FilePath", "Errors", "Warnings"});
  return keys;
}

}  // namespace

void WriteFinding(Output& out, bool json, const std::string& path, const Finding& finding) {
  if (json) {
    const std::vector<std::string>& keys = FindingKeys();
    out.Write(keys[0]);
    WriteJsonPath(out, path);
    out.Write(keys[1]);
    // Check goes between the quotes unescaped, so it must hold no quote, backslash or control
    // character.
    out.Put('"');
    out.Write(finding.Check);
    out.Put('"');
    out.Write(keys[2]);
    out.Put('"');
    out.Write(SeverityName(finding.Level));
    out.Put('"');
    out.Write(keys[3]);
    out.WriteDecimal(finding.Offset);
    out.Write(keys[4]);
    WriteJsonString(out, finding.Message);
    out.Write(keys[5]);
    out.Put('[');
    for (std::size_t i = 0; i < finding.Tags.size(); ++i) {
      // The comma precedes each element but the first: tags 3 and 7 give [3,7], and an empty list
      // gives [].
      if (i > 0) out.Put(',');
      out.WriteDecimal(static_cast<std::int64_t>(finding.Tags[i]));
    }
    out.Put(']');
    out.Write(keys[6]);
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
    const std::vector<std::string>& keys = CountKeys();
    out.Write(keys[0]);
    WriteJsonPath(out, path);
    out.Write(keys[1]);
    out.WriteDecimal(errors);
    out.Write(keys[2]);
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

// In JSON this writes two lines, the finding and its counts, so a caller that also wrote counts
// would repeat them; the text form writes only the finding.
void WriteUnreadableFinding(Output& out, bool json, const std::string& path,
                            std::optional<std::int64_t> offset, const std::string& message) {
  if (json) {
    const std::vector<std::string>& keys = FindingKeys();
    out.Write(keys[0]);
    WriteJsonPath(out, path);
    out.Write(keys[1]);
    out.Write("\"unreadable\"");
    out.Write(keys[2]);
    out.Write("\"error\"");
    out.Write(keys[3]);
    // An absent offset becomes null, which keeps the key in place and tells "not known" from
    // offset 0.
    if (offset) {
      out.WriteDecimal(*offset);
    } else {
      out.Write("null");
    }
    out.Write(keys[4]);
    // WriteJsonString() passes bytes from 0x80 up unchanged, so the message has to be made
    // well-formed first.
    WriteJsonString(out, WellFormedText(message));
    out.Write(keys[5]);
    out.Write("[]");
    out.Write(keys[6]);
    out.Write("0}\n");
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
  // Each counter is loaded separately, so the four figures agree with each other only once no
  // thread is updating them.
  auto number = [&](const std::atomic<std::size_t>& value) {
    out.WriteDecimal(static_cast<std::int64_t>(value.load()));
  };
  if (json) {
    static const std::vector<std::string> keys =
        JsonKeysOf("CheckTotals", "{", {"Maps", "WithErrors", "WithWarningsOnly", "Unreadable"});
    out.Write(keys[0]);
    number(totals.Maps);
    out.Write(keys[1]);
    number(totals.WithErrors);
    out.Write(keys[2]);
    number(totals.WithWarningsOnly);
    out.Write(keys[3]);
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
