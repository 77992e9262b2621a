#include "quorvel/render/output.hpp"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Quorvel {

namespace {

// One write(2), or _write on Windows, which takes an unsigned count.
long long WriteSome(int descriptor, const char* bytes, std::size_t count) {
#ifdef _WIN32
  return ::_write(descriptor, bytes, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
#else
  return ::write(descriptor, bytes, count);
#endif
}

}  // namespace

Output::Output(int descriptor) : descriptor_(descriptor), buffer_(new char[kSize]) {}

Output::Output(BlockSink& sink) : sink_(&sink), buffer_(new char[kSize]) {}

Output::~Output() {
  // What a map's output held when its writing failed is of no use to anyone.
  if (sink_ != nullptr) return;
  try {
    Flush();
  } catch (...) {
    // Reported, where it matters, by the explicit Flush() at the end of the run.
  }
}

void Output::WriteInParts(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kSize) Flush();
    std::size_t n = std::min(text.size(), kSize - used_);
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void Output::WriteDecimal(std::int64_t value, std::size_t width) {
  char digits[kMaxDecimal];
  auto length =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (length < width) WritePadding(width - length);
  Write(std::string_view(digits, length));
}

void Output::WritePadding(std::size_t count) {
  for (; count > 0; --count) Put(' ');
}

void Output::WriteHex32(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[10] = {'0', 'x'};
  for (int i = 0; i < 8; ++i) text[9 - i] = kDigits[(value >> (4 * i)) & 0xF];
  Write(std::string_view(text, sizeof text));
}

void Output::Flush() {
  if (sink_ != nullptr) {
    if (used_ == 0) return;
    Block block{std::move(buffer_), used_};
    buffer_.reset(new char[kSize]);
    used_ = 0;
    sink_->Take(std::move(block));
    return;
  }
  std::size_t written = 0;
  while (written < used_) {
    long long n = WriteSome(descriptor_, buffer_.get() + written, used_ - written);
    if (n < 0) {
      if (errno == EINTR) continue;
#ifndef _WIN32
      // Standard output left non-blocking by whoever shares it: wait for the reader, as a
      // blocking write would, rather than fail or hold the output.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        struct pollfd ready {
          descriptor_, POLLOUT, 0
        };
        ::poll(&ready, 1, -1);
        continue;
      }
#endif
      int error = errno;
      used_ = 0;
      if (error == EPIPE) throw OutputClosed{};
      throw std::runtime_error("write error: " + std::generic_category().message(error));
    }
    written += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

std::size_t DecimalWidth(std::int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return static_cast<std::size_t>(result.ptr - digits);
}

void Output::WriteSignedHex(std::int64_t value) {
  if (value < 0) Put('-');
  auto magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (magnitude <= 0xFFFFFFFFu) {
    WriteHex32(static_cast<std::uint32_t>(magnitude));
    return;
  }
  char digits[24];
  std::snprintf(digits, sizeof digits, "0x%llX", static_cast<unsigned long long>(magnitude));
  Write(digits);
}

}  // namespace Quorvel
