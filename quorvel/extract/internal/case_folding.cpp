/*
 * Folds the case of UTF-8 text in one pass, turning ASCII letters directly, looking other
 * characters up in a sorted table and copying malformed bytes through.
 */
#include "quorvel/extract/internal/case_folding.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "quorvel/io/internal/utf8.hpp"

namespace Quorvel {
namespace internal {

namespace {

struct Folding {
  char32_t From;
  char32_t To;
};

constexpr Folding kFoldings[] = {
#include "quorvel/extract/internal/case_folding_table.inc"
};

char32_t Fold(char32_t c) {
  const Folding* end = std::end(kFoldings);
  // The binary search needs the table in ascending order of From; a character with no entry folds
  // to itself.
  const Folding* found =
      std::lower_bound(std::begin(kFoldings), end, c,
                       [](const Folding& f, char32_t value) { return f.From < value; });
  return found != end && found->From == c ? found->To : c;
}

}  // namespace

std::string CaseFolded(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    std::uint8_t byte = bytes[i];
    if (byte < 0x80) {
      folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
      ++i;
      continue;
    }
    DecodedChar decoded = DecodeUtf8(bytes + i, text.size() - i);
    // U+FFFD may be the decoder's sign of bad input or a real character, whose encoding is EF BF
    // BD; length and first byte tell them apart.
    bool wellFormed =
        decoded.Value != kReplacementCharacter || (decoded.Length == 3 && byte == 0xEF);
    if (wellFormed) {
      AppendUtf8(folded, Fold(decoded.Value));
    } else {
      // Copied unchanged, so names differing only in bad bytes stay different.
      folded.append(text.substr(i, decoded.Length));
    }
    i += decoded.Length;
  }
  return folded;
}

}  // namespace internal
}  // namespace Quorvel
