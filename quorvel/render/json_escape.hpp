#ifndef QUORVEL_RENDER_JSON_ESCAPE_HPP_
#define QUORVEL_RENDER_JSON_ESCAPE_HPP_

/// \file
/// \brief WriteJsonString(): text as a JSON string literal, safe inside HTML if asked.
///
/// The writers throw only what the sink they write to throws (an Output: OutputClosed, or its
/// write error) and hold no state: threads may write at once, each to its own sink.

#include <cstddef>
#include <string_view>

#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

/// Which characters a JSON string escapes beyond the quote, the backslash and the controls.
enum class JsonEscapes {
  Minimal,  ///< No others.
  /// Also `<`, `>`, `&`, U+2028 and U+2029, so that the JSON can stand inside an HTML `<script>`
  /// element: no `</script>` or `<!--` can end or change it, whatever a name holds.
  ForHtml,
};

/// Writes `text` to `out` (anything with Put(char) and Write(std::string_view)) as a JSON string
/// literal, quotes included. `text` is well-formed UTF-8, as the library makes every string, and
/// is kept as it is but for the quote, the backslash and the control characters (NUL among
/// them), which are escaped, and with JsonEscapes::ForHtml the characters it names. Runs between
/// escapes are written whole: names rarely have any.
template <typename Sink>
void WriteJsonString(Sink& out, std::string_view text, JsonEscapes escapes = JsonEscapes::Minimal) {
  static constexpr char kHex[] = "0123456789abcdef";
  bool forHtml = escapes == JsonEscapes::ForHtml;
  out.Put('"');
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\' &&
        !(forHtml && (byte == '<' || byte == '>' || byte == '&' || byte == 0xE2))) {
      continue;
    }
    if (byte == 0xE2) {
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; any other character from E2 stays.
      if (i + 2 >= text.size() || text[i + 1] != '\x80' ||
          (text[i + 2] != '\xA8' && text[i + 2] != '\xA9')) {
        continue;
      }
      out.Write(text.substr(runStart, i - runStart));
      out.Write(text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      i += 2;
      runStart = i + 1;
      continue;
    }
    out.Write(text.substr(runStart, i - runStart));
    runStart = i + 1;
    switch (byte) {
      case '"':
        out.Write("\\\"");
        break;
      case '\\':
        out.Write("\\\\");
        break;
      case '\b':
        out.Write("\\b");
        break;
      case '\f':
        out.Write("\\f");
        break;
      case '\n':
        out.Write("\\n");
        break;
      case '\r':
        out.Write("\\r");
        break;
      case '\t':
        out.Write("\\t");
        break;
      default: {
        const char escaped[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
        out.Write(std::string_view(escaped, sizeof escaped));
      }
    }
  }
  out.Write(text.substr(runStart));
  out.Put('"');
}

/// A path as a JSON string: its bytes that are not UTF-8 become U+FFFD, since JSON holds only
/// text.
template <typename Sink>
void WriteJsonPath(Sink& out, std::string_view path) {
  WriteJsonString(out, WellFormedText(path));
}

}  // namespace Quorvel

#endif  // QUORVEL_RENDER_JSON_ESCAPE_HPP_
