#ifndef QUORVEL_IO_INTERNAL_ERRORS_HPP_
#define QUORVEL_IO_INTERNAL_ERRORS_HPP_

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvel {
class Stream;
namespace internal {

// Every message the library throws is worded here, as "PATH: what failed at offset N (...)".

[[noreturn]] void ThrowOpenError(const std::string& path, std::string_view purpose,
                                 int errorNumber);
[[noreturn]] void ThrowNotSeekable(const std::string& path, std::int64_t offset);
[[noreturn]] void ThrowOutOfRange(const Stream& stream, std::int64_t position);
[[noreturn]] void ThrowNegativeCount(const Stream& stream, std::int64_t count);
[[noreturn]] void ThrowReadError(const std::string& path, std::int64_t offset, int errorNumber);
// `what` says what was being read: "4 bytes", "a character".
[[noreturn]] void ThrowEndOfStream(Stream& stream, std::int64_t offset, std::string_view what);
// The tag table claims more entries than the bytes after `tableOffset` can hold.
[[noreturn]] void ThrowTagTableTooLong(Stream& stream, std::int64_t tableOffset,
                                       std::int64_t entryCount, std::int64_t entriesThatFit);
[[noreturn]] void ThrowArrayCreation(const Stream& stream, std::int64_t tableOffset,
                                     std::int64_t entryCount, std::string_view reason);

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_IO_INTERNAL_ERRORS_HPP_
