#ifndef QUORVEL_CLI_TEXT_ESCAPE_HPP_
#define QUORVEL_CLI_TEXT_ESCAPE_HPP_

#include <string>
#include <string_view>

namespace Quorvel {
namespace cli {

// Writes `text` to `out` (anything with Put(char) and Write(std::string_view)) with its control
// characters shown as \xNN: a damaged name would otherwise move the cursor or hide the rest of
// a line. Everything else, backslashes included, is written as it is.
template <typename Sink>
void WriteVisible(Sink& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      out.Write(std::string_view(escaped, 4));
    } else {
      out.Put(c);
    }
  }
}

// WriteVisible() into a string, for messages.
inline std::string VisibleText(std::string_view text) {
  struct StringSink {
    std::string Text;
    void Put(char c) { Text += c; }
    void Write(std::string_view s) { Text += s; }
  } sink;
  WriteVisible(sink, text);
  return sink.Text;
}

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_TEXT_ESCAPE_HPP_
