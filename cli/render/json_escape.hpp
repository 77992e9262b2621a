#ifndef QUORVEL_CLI_RENDER_JSON_ESCAPE_HPP_
#define QUORVEL_CLI_RENDER_JSON_ESCAPE_HPP_

#include <cstddef>
#include <string_view>

#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

// Writes `text` to `out` (anything with Put(char) and Write(std::string_view)) as a JSON string
// literal, quotes included. `text` is well-formed UTF-8, as the library makes every string, and
// is kept as it is but for the quote, the backslash and the control characters (NUL among
// them), which are escaped. Runs between escapes are written whole: names rarely have any.
template <typename Sink>
void WriteJsonString(Sink& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Put('"');
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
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

// A path as a JSON string: its bytes that are not UTF-8 become U+FFFD, since JSON holds only
// text.
template <typename Sink>
void WriteJsonPath(Sink& out, std::string_view path) {
  WriteJsonString(out, WellFormedText(path));
}

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_RENDER_JSON_ESCAPE_HPP_
