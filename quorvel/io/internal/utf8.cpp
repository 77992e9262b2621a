#include "quorvel/io/internal/utf8.hpp"

namespace Quorvel {
namespace internal {
namespace {

// The range the second byte of a sequence must fall in; the lead byte decides it so that
// overlong forms, surrogates and values past U+10FFFF are ill-formed.
struct LeadInfo {
  std::size_t Length;
  std::uint8_t SecondMin;
  std::uint8_t SecondMax;
  char32_t Bits;
};

LeadInfo InfoOf(std::uint8_t lead) noexcept {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF, lead & 0x1Fu};
  if (lead == 0xE0) return {3, 0xA0, 0xBF, 0};
  if (lead == 0xED) return {3, 0x80, 0x9F, 0x0D};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF, lead & 0x0Fu};
  if (lead == 0xF0) return {4, 0x90, 0xBF, 0};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF, lead & 0x07u};
  if (lead == 0xF4) return {4, 0x80, 0x8F, 4};
  return {0, 0, 0, 0};
}

}  // namespace

DecodedChar DecodeUtf8(const std::uint8_t* bytes, std::size_t size) noexcept {
  std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {lead, 1, false};
  LeadInfo info = InfoOf(lead);
  if (info.Length == 0) return {kReplacementCharacter, 1, false};
  char32_t value = info.Bits;
  for (std::size_t i = 1; i < info.Length; ++i) {
    if (i == size) return {kReplacementCharacter, i, true};
    std::uint8_t byte = bytes[i];
    std::uint8_t min = i == 1 ? info.SecondMin : 0x80;
    std::uint8_t max = i == 1 ? info.SecondMax : 0xBF;
    if (byte < min || byte > max) return {kReplacementCharacter, i, false};
    value = (value << 6) | (byte & 0x3Fu);
  }
  return {value, info.Length, false};
}

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t AppendSanitizedUtf8(std::string& out, const std::uint8_t* bytes, std::size_t size,
                                bool final) {
  // Names are almost always ASCII: then they are copied in one append.
  if (IsAscii(bytes, size)) {
    out.append(reinterpret_cast<const char*>(bytes), size);
    return size;
  }
  std::size_t done = 0;
  while (done < size) {
    DecodedChar decoded = DecodeUtf8(bytes + done, size - done);
    if (decoded.Truncated && !final) break;
    if (decoded.Value == kReplacementCharacter) {
      AppendUtf8(out, decoded.Value);
    } else {
      // Well-formed: the bytes are already the UTF-8 of the character.
      out.append(reinterpret_cast<const char*>(bytes + done), decoded.Length);
    }
    done += decoded.Length;
  }
  return done;
}

}  // namespace internal
}  // namespace Quorvel
