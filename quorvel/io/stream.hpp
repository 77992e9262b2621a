#ifndef QUORVEL_IO_STREAM_HPP_
#define QUORVEL_IO_STREAM_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "quorvel/export.hpp"

namespace Quorvel {

/// Bytes that are in memory at the stream's position, ready to be read without a system call.
struct QUORVEL_API ByteSpan {
  /// The first byte; null when the position lies outside the bytes in memory.
  const std::uint8_t* Data;
  /// How many bytes from Data on.
  std::size_t Size;
  /// True when nothing follows these bytes: the stream ends right after them.
  bool EndsStream;
};

/// A positioned byte source with a window of buffered bytes. The position is exact: the next
/// read starts where Position() says, whatever has been buffered, and setting the position
/// inside the window reads nothing again. A position past the end is accepted; the read
/// after it meets the end of the stream.
///
/// Subclasses supply the bytes through Load(); everything else is here and not virtual, so a
/// reader's per-field work is an inline check of the window.
///
/// Threads: a Stream has a position and a window, changed by its reads: one thread at a time.
class QUORVEL_API Stream {
 public:
  /// The most bytes Peek() can be asked to hold contiguously.
  static constexpr std::size_t kMaxPeek = 64;

  /// Releases what the subclass holds; throws nothing.
  virtual ~Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  /// The path the stream was opened on, or the name a memory stream was given; may be empty.
  const std::string& Path() const noexcept { return path_; }
  /// Whether the position may be set (false for a pipe or a device).
  bool CanSeek() const noexcept { return canSeek_; }
  /// The stream's length in bytes now. Throws ReadError if the system cannot tell.
  virtual std::int64_t Length() = 0;

  /// Where the next read starts.
  std::int64_t Position() const noexcept { return position_; }
  /// Moves the position to `position`, reading nothing.
  /// Throws NotSeekableError on a stream that cannot seek, OutOfRangeError for a negative
  /// position.
  void SetPosition(std::int64_t position);

  /// The buffered bytes from Position() on: at least `wanted` of them (wanted <= kMaxPeek), or
  /// all that are left when fewer remain. Loads more only when the window holds too few.
  /// Throws what Load() throws (ReadError when the system fails a read).
  ByteSpan Peek(std::size_t wanted);
  /// Moves the position past `count` bytes of the last Peek(). Throws nothing.
  void Skip(std::size_t count) noexcept { position_ += static_cast<std::int64_t>(count); }

  /// Copies up to `count` bytes from the position into `destination` and advances past them;
  /// returns how many, fewer than `count` only at the end of the stream.
  /// Throws ReadError when the system fails the read.
  std::size_t Read(std::uint8_t* destination, std::size_t count);

  /// Copies exactly `count` bytes from `offset` into `destination` and leaves Position() where
  /// it is: a positioned read for bulk data, such as a tag's bytes, that a FileStream reads
  /// straight into `destination`. Throws NotSeekableError on a stream that cannot seek,
  /// OutOfRangeError for a negative offset, EndOfStreamError when the stream ends first (the
  /// bytes before the end are copied), and ReadError when the system fails the read.
  void ReadAt(std::int64_t offset, std::uint8_t* destination, std::size_t count);

 protected:
  /// Bytes a subclass holds in memory, as Load() hands them over.
  struct Window {
    /// The first byte; the subclass keeps the bytes until its next Load().
    const std::uint8_t* Data = nullptr;
    /// The offset in the stream of Data[0].
    std::int64_t Start = 0;
    /// How many bytes.
    std::size_t Size = 0;
    /// True when the stream ends right after these bytes.
    bool ReachesEnd = false;
  };

  /// A stream named `path` (in messages) that may or may not seek.
  Stream(std::string path, bool canSeek) : path_(std::move(path)), canSeek_(canSeek) {}
  /// Moves the name, the position and the window.
  Stream(Stream&&) noexcept = default;
  /// Moves the name, the position and the window.
  Stream& operator=(Stream&&) noexcept = default;

  /// Returns bytes that include `offset`, if it is not past the end. Unless the window reaches
  /// the end of the stream, it must hold at least kMaxPeek bytes from `offset` on.
  /// Throws ReadError when the system fails the read.
  virtual Window Load(std::int64_t offset) = 0;
  /// Copies up to `count` bytes from `offset` (>= 0) on; fewer only where the stream ends. The
  /// default goes through Load(). Throws ReadError when the system fails the read.
  virtual std::size_t ReadDirect(std::int64_t offset, std::uint8_t* destination, std::size_t count);

 private:
  ByteSpan SpanAtPosition() const noexcept;
  ByteSpan PeekSlow();

  std::string path_;
  bool canSeek_;
  std::int64_t position_ = 0;
  Window window_;
};

inline ByteSpan Stream::SpanAtPosition() const noexcept {
  if (position_ >= window_.Start) {
    auto skipped = static_cast<std::uint64_t>(position_ - window_.Start);
    if (skipped <= window_.Size) {
      return {window_.Data + skipped, window_.Size - static_cast<std::size_t>(skipped),
              window_.ReachesEnd};
    }
  }
  return {nullptr, 0, false};
}

inline ByteSpan Stream::Peek(std::size_t wanted) {
  ByteSpan span = SpanAtPosition();
  // Enough bytes, or all there are: a window that reaches the end and holds the position
  // (a null Data means the position lies outside the window).
  if (span.Size >= wanted || (span.EndsStream && span.Data != nullptr)) return span;
  return PeekSlow();
}

}  // namespace Quorvel

#endif  // QUORVEL_IO_STREAM_HPP_
