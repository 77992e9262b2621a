/*
 * Carries bytes from a subclass's Load() to the caller by two routes. Read() goes through Peek()
 * and Skip() and so advances the position, while ReadAt() goes through ReadDirect() and leaves it
 * alone. Both copy piece by piece until the count is met or the stream ends.
 */
#include "quorvel/io/stream.hpp"

#include <algorithm>
#include <cstring>

#include "quorvel/io/internal/errors.hpp"

namespace Quorvel {

// The window is left as it is; the next Peek() checks whether it still holds the new position.
void Stream::SetPosition(std::int64_t position) {
  if (!canSeek_) internal::ThrowNotSeekable(path_, position);
  if (position < 0) internal::ThrowOutOfRange(*this, position);
  position_ = position;
}

ByteSpan Stream::PeekSlow() {
  window_ = Load(position_);
  ByteSpan span = SpanAtPosition();
  // A position past the end lies outside any window: there is nothing to read there.
  if (span.Data == nullptr) return {nullptr, 0, true};
  return span;
}

std::size_t Stream::Read(std::uint8_t* destination, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // One byte is enough to ask for: the span holds whatever is buffered, so a count above
    // kMaxPeek works too.
    ByteSpan span = Peek(1);
    if (span.Size == 0) break;
    std::size_t n = std::min(span.Size, count - done);
    std::memcpy(destination + done, span.Data, n);
    Skip(n);
    done += n;
  }
  return done;
}

void Stream::ReadAt(std::int64_t offset, std::uint8_t* destination, std::size_t count) {
  if (!canSeek_) internal::ThrowNotSeekable(path_, offset);
  if (offset < 0) internal::ThrowOutOfRange(*this, offset);
  std::size_t got = ReadDirect(offset, destination, count);
  if (got < count) {
    internal::ThrowEndOfStream(*this, offset, std::to_string(count) + " bytes");
  }
}

std::size_t Stream::ReadDirect(std::int64_t offset, std::uint8_t* destination, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    Window window = Load(offset + static_cast<std::int64_t>(done));
    // A window may start before the wanted offset: for offset 70 and Start 64, the first 6 bytes
    // are skipped.
    auto skipped =
        static_cast<std::size_t>(offset + static_cast<std::int64_t>(done) - window.Start);
    if (window.Data == nullptr || skipped >= window.Size) break;
    std::size_t n = std::min(window.Size - skipped, count - done);
    std::memcpy(destination + done, window.Data + skipped, n);
    done += n;
  }
  return done;
}

}  // namespace Quorvel
