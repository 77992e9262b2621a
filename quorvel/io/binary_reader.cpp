#include "quorvel/io/binary_reader.hpp"

#include <cstring>
#include <iterator>

#include "quorvel/io/internal/errors.hpp"
#include "quorvel/io/internal/utf8.hpp"

namespace Quorvel {

namespace {
// The longest UTF-8 sequence: one character never needs more bytes than this.
constexpr std::size_t kMaxCharBytes = 4;
}  // namespace

void BinaryReader::ThrowEndOfStream(std::string_view what) const {
  internal::ThrowEndOfStream(stream_, stream_.Position(), what);
}

char32_t BinaryReader::ReadChar() {
  ByteSpan span = stream_.Peek(kMaxCharBytes);
  if (span.Size == 0) ThrowEndOfStream("a character");
  internal::DecodedChar decoded = internal::DecodeUtf8(span.Data, span.Size);
  stream_.Skip(decoded.Length);
  return decoded.Value;
}

std::size_t BinaryReader::ReadChars(char32_t* destination, std::size_t count) {
  std::size_t read = 0;
  while (read < count) {
    ByteSpan span = stream_.Peek(kMaxCharBytes);
    if (span.Size == 0) break;
    internal::DecodedChar decoded = internal::DecodeUtf8(span.Data, span.Size);
    stream_.Skip(decoded.Length);
    destination[read++] = decoded.Value;
  }
  return read;
}

std::u32string BinaryReader::ReadChars(int count) {
  if (count < 0) internal::ThrowNegativeCount(stream_, count);
  // Grown as characters arrive rather than reserved: the count may come from a damaged file.
  std::u32string chars;
  char32_t chunk[16];
  auto left = static_cast<std::size_t>(count);
  while (left > 0) {
    std::size_t wanted = left < std::size(chunk) ? left : std::size(chunk);
    std::size_t got = ReadChars(chunk, wanted);
    chars.append(chunk, got);
    if (got < wanted) break;
    left -= got;
  }
  return chars;
}

std::string BinaryReader::ReadNulTerminatedString() {
  std::string text;
  AppendNulTerminatedString(text);
  return text;
}

void BinaryReader::AppendNulTerminatedString(std::string& text) {
  // The usual case, a whole ASCII name in the window: one copy.
  ByteSpan span = stream_.Peek(kMaxCharBytes);
  internal::AsciiRun run = internal::FindNulAfterAscii(span.Data, span.Size);
  if (run.Found) {
    text.append(reinterpret_cast<const char*>(span.Data), run.Length);
    stream_.Skip(run.Length + 1);
    return;
  }
  AppendNulTerminatedStringInParts(text);
}

void BinaryReader::AppendNulTerminatedStringInParts(std::string& text) {
  for (;;) {
    ByteSpan span = stream_.Peek(kMaxCharBytes);
    if (span.Size == 0) ThrowEndOfStream("a character");
    const void* nul = std::memchr(span.Data, 0, span.Size);
    if (nul != nullptr) {
      auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - span.Data);
      internal::AppendSanitizedUtf8(text, span.Data, length, true);
      stream_.Skip(length + 1);
      return;
    }
    // No NUL in the window: take what it holds, except a sequence that the next bytes may
    // complete. With at least kMaxCharBytes in the window, at least one character is taken.
    stream_.Skip(internal::AppendSanitizedUtf8(text, span.Data, span.Size, span.EndsStream));
  }
}

}  // namespace Quorvel
