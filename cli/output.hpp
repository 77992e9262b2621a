#ifndef QUORVEL_CLI_OUTPUT_HPP_
#define QUORVEL_CLI_OUTPUT_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvel {
namespace cli {

// Thrown when standard output is a pipe whose reader has gone: the tool then stops quietly.
struct OutputClosed {};

// Buffered standard output that writes in large blocks. Also RapidJSON's output stream
// (Ch, Put, Flush).
class Output {
 public:
  using Ch = char;

  explicit Output(int descriptor);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  void Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  void WriteDecimal(std::int64_t value);
  // "0x" and eight upper-case hex digits.
  void WriteHex32(std::uint32_t value);
  void WritePadding(std::size_t count) { buffer_.append(count, ' '); }

  // Writes out what is buffered. Throws OutputClosed when the reader has gone, and
  // std::runtime_error for any other write failure.
  void Flush();

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  int descriptor_;
  std::string buffer_;
};

// How many characters WriteDecimal() writes for `value`.
std::size_t DecimalWidth(std::int64_t value);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_OUTPUT_HPP_
