#ifndef QUORVEL_TEXT_VISIBLE_TEXT_HPP_
#define QUORVEL_TEXT_VISIBLE_TEXT_HPP_

/// \file
/// \brief How the library and its front ends show untrusted text (names, paths) and numbers in
/// messages and in text output.
///
/// The functions hold no state: any number of threads may call them at once, each with its own
/// sink.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "quorvel/export.hpp"

namespace Quorvel {

/// Whether `c` would steer a terminal or reorder the text around it rather than be shown: C0,
/// DEL, C1 (U+0080 to U+009F, U+009B being the terminal's CSI) and the bidirectional controls
/// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069). Throws nothing.
constexpr bool IsHiddenControl(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

/// The UTF-8 bytes of a character IsHiddenControl() holds that start at text[at]: their count,
/// with the character in `code`; 0 when none starts there (or `at` is past the end). Only the
/// exact encodings count, so text that is not UTF-8 (a path) is looked at byte by byte all the
/// same. Throws nothing.
inline std::size_t HiddenControlAt(std::string_view text, std::size_t at, char32_t& code) {
  auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  if (at >= text.size()) return 0;
  unsigned lead = byte(0);
  if (lead < 0x20 || lead == 0x7F) {
    code = lead;
    return 1;
  }
  if (lead == 0xC2 || lead == 0xD8 || lead == 0xE2) {
    char32_t c = lead == 0xE2 ? ((lead & 0xFu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu)
                              : ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    std::size_t length = lead == 0xE2 ? 3 : 2;
    bool continued = (byte(1) & 0xC0) == 0x80 && (length == 2 || (byte(2) & 0xC0) == 0x80);
    if (continued && IsHiddenControl(c)) {
      code = c;
      return length;
    }
  }
  return 0;
}

/// Writes `text` to `out` (anything with Put(char) and Write(std::string_view)) with each
/// character IsHiddenControl() holds shown as `\u{1b}`, its code point in lowercase hex: a
/// damaged name would otherwise move the cursor, hide the rest of a line or reverse it.
/// Everything else, backslashes included, is written as it is. Throws what `out` throws.
template <typename Sink>
void WriteVisible(Sink& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain = 0;  // the start of the bytes not yet written
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    std::size_t length = HiddenControlAt(text, i, code);
    if (length == 0) {
      ++i;
      continue;
    }
    if (i > plain) out.Write(text.substr(plain, i - plain));
    char escaped[10] = {'\\', 'u', '{'};
    std::size_t size = 3;
    int shift = 20;
    while (shift > 0 && (code >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) escaped[size++] = kHex[(code >> shift) & 0xF];
    escaped[size++] = '}';
    out.Write(std::string_view(escaped, size));
    i += length;
    plain = i;
  }
  if (plain < text.size()) out.Write(text.substr(plain));
}

/// The columns WriteVisible() takes for `text`: one a character, and an escape's own length.
/// Throws nothing.
inline std::size_t VisibleWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    std::size_t length = HiddenControlAt(text, i, code);
    if (length > 0) {
      width += code > 0xFFF ? 8 : code > 0xFF ? 7 : code > 0xF ? 6 : 5;
      i += length;
      continue;
    }
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++width;
    ++i;
  }
  return width;
}

/// `path` as well-formed UTF-8: a path is whatever bytes the system allows, and JSON and XML
/// hold only well-formed UTF-8, so its other bytes become U+FFFD. Throws std::bad_alloc.
QUORVEL_API std::string WellFormedText(std::string_view path);

/// "0x1F00", "-0x5": an offset in messages. Defined for every value, INT64_MIN too. Throws
/// std::bad_alloc.
inline std::string HexText(std::int64_t value) {
  // The magnitude in unsigned arithmetic: negating INT64_MIN itself is undefined.
  unsigned long long magnitude = static_cast<unsigned long long>(value);
  if (value < 0) magnitude = 0 - magnitude;
  char text[24];
  std::snprintf(text, sizeof text, value < 0 ? "-0x%llX" : "0x%llX", magnitude);
  return text;
}

/// WriteVisible() into a string, for messages. Throws std::bad_alloc.
inline std::string VisibleText(std::string_view text) {
  struct StringSink {
    std::string Text;
    void Put(char c) { Text += c; }
    void Write(std::string_view s) { Text += s; }
  } sink;
  WriteVisible(sink, text);
  return sink.Text;
}

/// A name as a message quotes it: its first `maxChars` characters (code points) through
/// VisibleText(), and for a longer name an ellipsis and its length in bytes,
/// "levels\\a…(1048576 bytes)", so a message stays short however long the names a map holds.
/// Throws std::bad_alloc.
inline std::string QuotedName(std::string_view name, std::size_t maxChars = 200) {
  std::size_t chars = 0;
  std::size_t cut = 0;
  for (; cut < name.size(); ++cut) {
    if ((static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) continue;
    if (chars == maxChars) break;
    ++chars;
  }
  if (cut == name.size()) return VisibleText(name);
  return VisibleText(name.substr(0, cut)) + "\xE2\x80\xA6(" + std::to_string(name.size()) +
         " bytes)";
}

/// "tag 12 (levels\a)", or "tag 12 (no name)": a tag as messages name it (QuotedName()).
/// Throws std::bad_alloc.
inline std::string TagLabel(std::size_t number, std::string_view name) {
  return "tag " + std::to_string(number) + " (" +
         (name.empty() ? std::string("no name") : QuotedName(name)) + ")";
}

}  // namespace Quorvel

#endif  // QUORVEL_TEXT_VISIBLE_TEXT_HPP_
