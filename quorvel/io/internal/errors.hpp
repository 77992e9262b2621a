#ifndef QUORVEL_IO_INTERNAL_ERRORS_HPP_
#define QUORVEL_IO_INTERNAL_ERRORS_HPP_

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace Quorvel {
class Stream;
enum class FileMode;
enum class FileAccess;
namespace internal {

// "for reading", "for reading and writing (created if missing)", ...
std::string_view OpenPurpose(FileMode mode, FileAccess access);

// Every message the library throws is worded here, as "PATH: what failed at offset N (...)".

[[noreturn]] void ThrowOpenError(const std::string& path, std::string_view purpose,
                                 std::error_code reason);
[[noreturn]] void ThrowNotSeekable(const std::string& path, std::int64_t offset);
[[noreturn]] void ThrowOutOfRange(const Stream& stream, std::int64_t position);
[[noreturn]] void ThrowNegativeCount(const Stream& stream, std::int64_t count);
[[noreturn]] void ThrowReadError(const std::string& path, std::int64_t offset,
                                 std::error_code reason);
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
