/*
 * Puts a failure's facts into words and throws them as a typed exception. Each throwing function
 * builds its text, has Located() put the path in front, and also passes the path and the offset or
 * error code as separate arguments, so a handler need not parse the text. Nothing here keeps
 * state. Where a function is given the stream, it asks it for the path, and in some cases the
 * position or length, at the moment of the throw.
 */
#include "quorvel/io/internal/errors.hpp"

#include <system_error>

#include "quorvel/error.hpp"
#include "quorvel/io/file_stream.hpp"
#include "quorvel/io/stream.hpp"

namespace Quorvel {
namespace internal {
namespace {

// An empty path adds no separator: "a" and "read failed" give "a: read failed", while "" gives
// just "read failed".
std::string Located(const std::string& path, std::string_view what) {
  std::string message;
  if (!path.empty()) {
    message.append(path);
    message.append(": ");
  }
  message.append(what);
  return message;
}

// "(the file is N bytes)", or "the stream" for one without a path; empty if the length
// cannot be had, so that wording an error never throws another.
std::string LengthNote(Stream& stream) {
  // Length() is a non-const virtual call, so this helper and the two functions that use it take a
  // Stream& where the others take a const one.
  try {
    return " (the " + std::string(stream.Path().empty() ? "stream" : "file") + " is " +
           std::to_string(stream.Length()) + " bytes)";
  } catch (const Error&) {
    // Callers append the note straight after the offset. Its leading space belongs to the note, so
    // an empty one leaves no stray gap.
    return {};
  }
}

}  // namespace

// Read access is tested first, so the mode does not affect its wording. The views are of string
// literals and stay valid after the return.
std::string_view OpenPurpose(FileMode mode, FileAccess access) {
  if (access == FileAccess::Read) return "for reading";
  return mode == FileMode::OpenOrCreate ? "for reading and writing (created if missing)"
                                        : "for reading and writing";
}

void ThrowOpenError(const std::string& path, std::string_view purpose, std::error_code reason) {
  throw OpenError(Located(path, "cannot open " + std::string(purpose) + ": " + reason.message()),
                  path, reason);
}

// SetPosition() and ReadAt() call this before they check the sign, so `offset` may be negative.
void ThrowNotSeekable(const std::string& path, std::int64_t offset) {
  // Only a file that is not a regular file makes a stream that cannot seek.
  throw NotSeekableError(Located(path, "cannot read at offset " + std::to_string(offset) +
                                           ": not a regular file (a pipe, a device or a "
                                           "terminal), which cannot seek"),
                         path, offset);
}

void ThrowOutOfRange(const Stream& stream, std::int64_t position) {
  throw OutOfRangeError(Located(stream.Path(), "cannot seek to offset " + std::to_string(position) +
                                                   ": the position is negative"),
                        stream.Path(), position);
}

// The count appears only in the text; the offset the exception carries is the stream's current
// position.
void ThrowNegativeCount(const Stream& stream, std::int64_t count) {
  throw OutOfRangeError(
      Located(stream.Path(), "cannot read " + std::to_string(count) + " characters at offset " +
                                 std::to_string(stream.Position()) + ": the count is negative"),
      stream.Path(), stream.Position());
}

void ThrowReadError(const std::string& path, std::int64_t offset, std::error_code reason) {
  throw ReadError(
      Located(path, "read failed at offset " + std::to_string(offset) + ": " + reason.message()),
      path, offset, reason);
}

// `offset` is where the read began, not where the bytes ran out: 8 bytes wanted at offset 96 of a
// 100-byte file are reported at 96.
void ThrowEndOfStream(Stream& stream, std::int64_t offset, std::string_view what) {
  throw EndOfStreamError(
      Located(stream.Path(), "end of stream reading " + std::string(what) + " at offset " +
                                 std::to_string(offset) + LengthNote(stream)),
      stream.Path(), offset);
}

void ThrowTagTableTooLong(Stream& stream, std::int64_t tableOffset, std::int64_t entryCount,
                          std::int64_t entriesThatFit) {
  // An entry takes 16 bytes, and entries are numbered from 0, so the number that fit is also the
  // index of the first that does not. With the table at 40 and 3 entries fitting, entry 3 fails at
  // 40 + 48 = 88.
  std::int64_t failingOffset = tableOffset + entriesThatFit * 16;
  throw EndOfStreamError(
      Located(stream.Path(), "end of stream reading tag entry " + std::to_string(entriesThatFit) +
                                 " of " + std::to_string(entryCount) + " at offset " +
                                 std::to_string(failingOffset) + LengthNote(stream) +
                                 ": the tag table at offset " + std::to_string(tableOffset) +
                                 " does not fit in the file"),
      stream.Path(), failingOffset);
}

void ThrowArrayCreation(const Stream& stream, std::int64_t tableOffset, std::int64_t entryCount,
                        std::string_view reason) {
  throw ArrayCreationError(
      Located(stream.Path(), "cannot create the tag arrays for " + std::to_string(entryCount) +
                                 " tags (tag table at offset " + std::to_string(tableOffset) +
                                 "): " + std::string(reason)),
      stream.Path(), tableOffset);
}

}  // namespace internal
}  // namespace Quorvel
