#ifndef QUORVEL_FILTER_INTERNAL_WELL_FORMED_HPP_
#define QUORVEL_FILTER_INTERNAL_WELL_FORMED_HPP_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "quorvel/io/internal/utf8.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace internal {

// The length of the well-formed UTF-8 character at `text[at]`; 0 when it is ill-formed.
inline std::size_t WellFormedCharAt(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data()) + at;
  DecodedChar c = DecodeUtf8(bytes, text.size() - at);
  // U+FFFD also stands for an ill-formed sequence: only its own three bytes are the character.
  if (c.Value == kReplacementCharacter &&
      !(c.Length == 3 && bytes[0] == 0xEF && bytes[1] == 0xBF && bytes[2] == 0xBD)) {
    return 0;
  }
  return c.Length;
}

// What a caller handed in, as a message quotes it: QuotedName() of its well-formed parts and
// each byte that is not as \xHH, so that the message is well-formed and shows the fault.
inline std::string ArgumentText(std::string_view text) {
  std::string shown;
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = WellFormedCharAt(text, at);
    if (length > 0) {
      at += length;
      continue;
    }
    shown += VisibleText(text.substr(from, at - from));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X",
                  static_cast<unsigned>(static_cast<std::uint8_t>(text[at])));
    shown += hex;
    from = ++at;
  }
  if (from == 0) return QuotedName(text);
  return shown + VisibleText(text.substr(from));
}

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_FILTER_INTERNAL_WELL_FORMED_HPP_
