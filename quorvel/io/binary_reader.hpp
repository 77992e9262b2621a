#ifndef QUORVEL_IO_BINARY_READER_HPP_
#define QUORVEL_IO_BINARY_READER_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel/export.hpp"
#include "quorvel/io/little_endian.hpp"
#include "quorvel/io/stream.hpp"

namespace Quorvel {

/// Reads little-endian integers and UTF-8 text from a Stream it does not own. Every read
/// starts at the stream's Position() and advances it past the bytes consumed; the reader keeps
/// no bytes of its own, so a host may set the position between reads.
///
/// Text: a character is one Unicode code point. An ill-formed UTF-8 sequence reads as U+FFFD
/// and consumes its longest well-formed prefix (at least one byte).
///
/// Throws EndOfStreamError when the bytes a read needs are not there, and whatever the stream
/// throws (ReadError, NotSeekableError).
///
/// Threads: a reader moves its stream's position: one thread at a time, as the stream.
class QUORVEL_API BinaryReader {
 public:
  /// A reader of `stream`, which must outlive it.
  explicit BinaryReader(Stream& stream) noexcept : stream_(stream) {}

  /// The stream read.
  Stream& BaseStream() const noexcept { return stream_; }

  /// The next 4 bytes as a little-endian two's-complement integer.
  std::int32_t ReadInt32();

  /// The next character. Throws EndOfStreamError at the end of the stream.
  char32_t ReadChar();

  /// Up to `count` characters; fewer only when the stream ends first, which is not an error.
  /// Throws OutOfRangeError for a negative count.
  std::u32string ReadChars(int count);
  /// The same into `destination`, which has room for `count`; returns how many were read.
  std::size_t ReadChars(char32_t* destination, std::size_t count);

  /// Characters up to the next NUL, which is consumed and not returned, as UTF-8 (ill-formed
  /// input as U+FFFD): what ReadChar() would return one by one until it returns U'\0'. Throws
  /// EndOfStreamError, at the end of the stream, when no NUL comes first.
  std::string ReadNulTerminatedString();
  /// The same, appended to `text`.
  void AppendNulTerminatedString(std::string& text);

 private:
  [[noreturn]] void ThrowEndOfStream(std::string_view what) const;
  // A name that is not ASCII, or not whole in the window.
  void AppendNulTerminatedStringInParts(std::string& text);

  Stream& stream_;
};

inline std::int32_t BinaryReader::ReadInt32() {
  ByteSpan span = stream_.Peek(4);
  if (span.Size < 4) ThrowEndOfStream("4 bytes");
  std::int32_t value = LittleEndianInt32(span.Data);
  stream_.Skip(4);
  return value;
}

}  // namespace Quorvel

#endif  // QUORVEL_IO_BINARY_READER_HPP_
