#ifndef QUORVEL_IO_INTERNAL_UTF8_HPP_
#define QUORVEL_IO_INTERNAL_UTF8_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>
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
// True when bytes[0, size) are all ASCII; eight at a time, since names are mostly long runs.
inline bool IsAscii(const std::uint8_t* bytes, std::size_t size) noexcept {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    seen |= word;
  }
  for (; i < size; ++i) seen |= bytes[i];
  return (seen & 0x8080808080808080u) == 0;
}

// Where the first NUL of bytes[0, size) is, if the bytes before it are all ASCII: the common
// shape of a name, found in one pass of eight bytes at a time. Length is the NUL's index;
// Found is false when there is no NUL or a non-ASCII byte comes first.
struct AsciiRun {
  std::size_t Length;
  bool Found;
};

inline AsciiRun FindNulAfterAscii(const std::uint8_t* bytes, std::size_t size) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    // The high bit of each zero byte (exact for the lowest one), and of each non-ASCII byte.
    std::uint64_t zeros = (word - kOnes) & ~word & kHighBits;
    std::uint64_t high = word & kHighBits;
    if ((zeros | high) == 0) continue;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Byte k of the word is bits 8k to 8k + 7: the lowest set bit is the first such byte.
    std::uint64_t first = (zeros | high) & (~(zeros | high) + 1);
    if ((first & zeros) == 0) return {i, false};
    return {i + static_cast<std::size_t>(__builtin_ctzll(first)) / 8, true};
#else
    break;
#endif
  }
  for (; i < size; ++i) {
    if (bytes[i] == 0) return {i, true};
    if (bytes[i] >= 0x80) break;
  }
  return {i, false};
}

void AppendUtf8(std::string& out, char32_t character);

// Appends bytes[0, size) to `out` as well-formed UTF-8, each ill-formed sequence replaced by
// U+FFFD. When `final` is false a sequence cut short at the end is left for the next call;
// returns how many bytes were consumed.
std::size_t AppendSanitizedUtf8(std::string& out, const std::uint8_t* bytes, std::size_t size,
                                bool final);

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_IO_INTERNAL_UTF8_HPP_
