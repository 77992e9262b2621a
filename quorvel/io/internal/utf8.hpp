#ifndef QUORVEL_IO_INTERNAL_UTF8_HPP_
#define QUORVEL_IO_INTERNAL_UTF8_HPP_

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quorvel {
namespace internal {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

struct DecodedChar {
  char32_t Value;
  std::size_t Length;  // bytes consumed, at least 1
  // The bytes ran out inside a sequence that was well-formed so far: more bytes could have
  // completed it. Value is then U+FFFD for what was there.
  bool Truncated;
};

// Decodes one character from bytes[0, size), size >= 1. An ill-formed sequence decodes to
// U+FFFD and consumes its longest well-formed prefix, at least one byte, so a NUL byte is
// always a character of its own.
DecodedChar DecodeUtf8(const std::uint8_t* bytes, std::size_t size) noexcept;

// Appends the UTF-8 of `character`; one that has none (a surrogate, a value past U+10FFFF)
// is appended as U+FFFD.
void AppendUtf8(std::string& out, char32_t character);

// Appends bytes[0, size) to `out` as well-formed UTF-8, each ill-formed sequence replaced by
// U+FFFD. When `final` is false a sequence cut short at the end is left for the next call;
// returns how many bytes were consumed.
std::size_t AppendSanitizedUtf8(std::string& out, const std::uint8_t* bytes, std::size_t size,
                                bool final);

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_IO_INTERNAL_UTF8_HPP_
