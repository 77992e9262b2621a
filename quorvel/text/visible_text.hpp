#ifndef QUORVEL_TEXT_VISIBLE_TEXT_HPP_
#define QUORVEL_TEXT_VISIBLE_TEXT_HPP_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace Quorvel {

// How the library and its front ends show untrusted text (names, paths) and numbers in
// messages and in text output.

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

// A path is whatever bytes the system allows; JSON and XML hold only well-formed UTF-8, so its
// other bytes become U+FFFD.
std::string WellFormedText(std::string_view path);

// "0x1F00", "-0x5": an offset in messages.
inline std::string HexText(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, value < 0 ? "-0x%llX" : "0x%llX",
                static_cast<unsigned long long>(value < 0 ? -value : value));
  return text;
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

// "tag 12 (levels\a)", or "tag 12 (no name)": a tag as messages name it.
inline std::string TagLabel(std::size_t number, std::string_view name) {
  return "tag " + std::to_string(number) + " (" +
         (name.empty() ? std::string("no name") : VisibleText(name)) + ")";
}

}  // namespace Quorvel

#endif  // QUORVEL_TEXT_VISIBLE_TEXT_HPP_
