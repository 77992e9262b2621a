#ifndef QUORVEL_RENDER_OUTPUT_HPP_
#define QUORVEL_RENDER_OUTPUT_HPP_

/// \file
/// \brief Output: buffered bytes to a descriptor or to a BlockSink, as the render library
/// and the tool write them.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "quorvel/render/export.hpp"

namespace Quorvel {

/// Thrown when the reader of a pipe has gone, or a BlockSink wants no more: the writer then
/// stops quietly.
struct QUORVEL_RENDER_API OutputClosed {};

/// A run of finished output bytes, handed on whole.
struct Block {
  std::unique_ptr<char[]> Bytes;  ///< The bytes; the first Size of them are used.
  std::size_t Size;               ///< How many bytes the block holds.

  /// The block's bytes.
  std::string_view View() const { return {Bytes.get(), Size}; }
};

/// Where an Output that does not write to a descriptor hands its full blocks.
class QUORVEL_RENDER_API BlockSink {
 public:
  virtual ~BlockSink() = default;
  /// Takes a block of output. Throws OutputClosed when no more output is wanted.
  virtual void Take(Block block) = 0;
};

/// Buffered output that writes to a descriptor, or hands its blocks to a BlockSink, in large
/// blocks. An Output is one writer's: it may move between threads but not be written from two at
/// once.
class QUORVEL_RENDER_API Output {
 public:
  /// Output written to `descriptor` (1 for standard output), which stays open.
  explicit Output(int descriptor);
  /// Output handed to `sink` in blocks.
  explicit Output(BlockSink& sink);
  /// Writes out what is buffered to a descriptor; a write failure is then lost (call Flush()
  /// to see it). What is buffered for a BlockSink is dropped.
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  /// Writes one character.
  void Put(char c) {
    if (used_ == kSize) Flush();
    buffer_[used_++] = c;
  }
  /// Writes `text` as it is.
  void Write(std::string_view text) {
    if (text.size() <= kSize - used_) {
      // An empty view may hold no pointer at all, which memcpy must not be given.
      if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      WriteInParts(text);
    }
  }
  /// Writes `value` in decimal, with a "-" when negative.
  void WriteDecimal(std::int64_t value) {
    if (kSize - used_ < kMaxDecimal) Flush();
    char* start = buffer_.get() + used_;
    used_ += static_cast<std::size_t>(std::to_chars(start, start + kMaxDecimal, value).ptr - start);
  }
  /// Writes `value` right-aligned in `width` columns (wider when it needs more).
  void WriteDecimal(std::int64_t value, std::size_t width);
  /// Writes "0x" and eight upper-case hex digits.
  void WriteHex32(std::uint32_t value);
  /// The same with a "-" before a negative value's magnitude; a magnitude past 32 bits (an end
  /// past 4 GiB) with all its digits.
  void WriteSignedHex(std::int64_t value);
  /// Writes `count` spaces.
  void WritePadding(std::size_t count);

  /// Writes out (or hands on) what is buffered. Throws OutputClosed when the reader has gone,
  /// and std::runtime_error for any other write failure.
  void Flush();

 private:
  void WriteInParts(std::string_view text);

  static constexpr std::size_t kSize = 1 << 16;
  static constexpr std::size_t kMaxDecimal = 20;  // the length of INT64_MIN
  int descriptor_ = -1;
  BlockSink* sink_ = nullptr;
  std::size_t used_ = 0;
  std::unique_ptr<char[]> buffer_;
};

/// How many characters Output::WriteDecimal() writes for `value`.
QUORVEL_RENDER_API std::size_t DecimalWidth(std::int64_t value);

}  // namespace Quorvel

#endif  // QUORVEL_RENDER_OUTPUT_HPP_
