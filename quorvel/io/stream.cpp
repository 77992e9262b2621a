#include "quorvel/io/stream.hpp"

#include <algorithm>
#include <cstring>

#include "quorvel/io/internal/errors.hpp"

namespace Quorvel {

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
    ByteSpan span = Peek(1);
    if (span.Size == 0) break;
    std::size_t n = std::min(span.Size, count - done);
    std::memcpy(destination + done, span.Data, n);
    Skip(n);
    done += n;
  }
  return done;
}

}  // namespace Quorvel
