#ifndef QUORVEL_ERROR_HPP_
#define QUORVEL_ERROR_HPP_

/// \file
/// \brief The exceptions the library throws, all under Quorvel::Error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "quorvel/export.hpp"

namespace Quorvel {

/// Base of every exception the library throws. The message names the file (when the stream
/// has a path), what failed, and the byte offset where it failed. Exceptions are values: one
/// may be copied and read from any thread.
class QUORVEL_API Error : public std::runtime_error {
 public:
  /// `message` is what() gives; `path` and `offset` what Path() and Offset() give.
  Error(const std::string& message, std::string path, std::optional<std::int64_t> offset);

  /// The path of the stream that failed; empty for a stream without one.
  const std::string& Path() const noexcept { return path_; }
  /// The byte offset where the failure happened; empty when it happened before any byte was
  /// addressed (a failed open).
  std::optional<std::int64_t> Offset() const noexcept { return offset_; }

 private:
  std::string path_;
  std::optional<std::int64_t> offset_;
};

/// The file could not be opened with the requested mode and access; Code() is the system's
/// reason.
class QUORVEL_API OpenError : public Error {
 public:
  /// The failure to open `path`, for the system's reason `code`.
  OpenError(const std::string& message, std::string path, std::error_code code);
  /// The system's reason.
  std::error_code Code() const noexcept { return code_; }

 private:
  std::error_code code_;
};

/// A position was set to a negative offset.
class QUORVEL_API OutOfRangeError : public Error {
  using Error::Error;
};

/// A read needed more bytes than remain in the stream.
class QUORVEL_API EndOfStreamError : public Error {
  using Error::Error;
};

/// The tag arrays could not be created: a negative count, or memory ran out.
class QUORVEL_API ArrayCreationError : public Error {
  using Error::Error;
};

/// A position was set on a stream that cannot seek (a pipe, a terminal, a device).
class QUORVEL_API NotSeekableError : public Error {
  using Error::Error;
};

/// The system reported an error while reading bytes that should be there.
class QUORVEL_API ReadError : public Error {
 public:
  /// The failed read at `offset` of `path`, for the system's reason `code`.
  ReadError(const std::string& message, std::string path, std::int64_t offset,
            std::error_code code);
  /// The system's reason.
  std::error_code Code() const noexcept { return code_; }

 private:
  std::error_code code_;
};

/// A tag's data is not within the file: a negative Size, or bytes before its start or past its
/// end. Offset() is the tag's FileOffset; Number() the tag's.
class QUORVEL_API DataNotWithinFileError : public Error {
 public:
  /// Tag `number`'s data, at `offset` of `path`, is not within the file.
  DataNotWithinFileError(const std::string& message, std::string path, std::int64_t offset,
                         std::size_t number)
      : Error(message, std::move(path), offset), number_(number) {}
  /// The tag's number.
  std::size_t Number() const noexcept { return number_; }

 private:
  std::size_t number_;
};

/// A caller handed in something the library cannot take: an unknown check name, an ill-formed
/// class code, a wildcard that can never match. The message says what and, where there is a
/// list, lists the valid values. Path() is empty and Offset() empty: nothing was read.
class QUORVEL_API ArgumentError : public Error {
 public:
  /// What was handed in, and why it cannot be taken.
  explicit ArgumentError(const std::string& message) : Error(message, {}, std::nullopt) {}
};

/// A tag number past the end of the table. Number() is the number asked for, Count() the
/// table's tag count; Path() the map's path.
class QUORVEL_API TagNumberError : public Error {
 public:
  /// Tag `number` asked of the map at `path`, whose table holds `count` tags.
  TagNumberError(std::size_t number, std::size_t count, std::string path);
  /// The number asked for.
  std::size_t Number() const noexcept { return number_; }
  /// The table's tag count.
  std::size_t Count() const noexcept { return count_; }

 private:
  std::size_t number_;
  std::size_t count_;
};

/// Parts handed in together that do not belong together: the places, stream or layout of one
/// map given with another map.
class QUORVEL_API MismatchError : public Error {
 public:
  /// What does not belong with the map at `path`.
  MismatchError(const std::string& message, std::string path)
      : Error(message, std::move(path), std::nullopt) {}
};

/// The file under an open MapFile is no longer the one its table was read from: another file
/// at the path's place, or its size or modification time changed. Nothing is read from it.
class QUORVEL_API MapChangedError : public Error {
 public:
  /// What changed about the file at `path`.
  MapChangedError(const std::string& message, std::string path)
      : Error(message, std::move(path), std::nullopt) {}
};

/// Why a file could not be placed in an output folder, where the reason is the library's own
/// rule rather than the system's. A PlaceError's Code() compares equal to these (its
/// category is PlaceCategory()).
enum class PlaceErrc {
  /// A symbolic link (or Windows reparse point) where a folder or the file goes: never followed.
  LinkInTheWay = 1,
  /// Something that is not a folder where a folder is needed.
  NotAFolder,
  /// A folder where the file goes: never replaced.
  IsAFolder,
  /// A file is already at the file's name, and replacing was not asked for.
  NameTaken,
  /// The file at the name is one this output folder wrote for another tag in this run.
  WrittenThisRun,
  /// The file lies more than kMaxFolderDepth folders deep: its folders are not made.
  TooDeep,
};

/// The category of PlaceErrc codes ("quorvel.place"). Thread-safe.
QUORVEL_API const std::error_category& PlaceCategory() noexcept;

/// A PlaceErrc as a std::error_code, so that `error.Code() == PlaceErrc::NameTaken` compares.
inline std::error_code make_error_code(PlaceErrc value) noexcept {
  return {static_cast<int>(value), PlaceCategory()};
}

/// A file could not be placed in an extraction's output folder: a link in the way, a name
/// taken, the system refused. Path() is the place (the output folder, or the file or folder
/// below it that failed); what() names it and why.
class QUORVEL_API PlaceError : public Error {
 public:
  /// `code`: the system's reason (std::generic_category() on POSIX, std::system_category() on
  /// Windows), or a PlaceErrc.
  PlaceError(const std::string& message, std::string place, std::error_code code)
      : Error(message, std::move(place), std::nullopt), code_(code) {}
  /// Why: a PlaceErrc (compare with `==`), or the system's error code when the system refused
  /// (a full disk, no permission...).
  std::error_code Code() const noexcept { return code_; }

 private:
  std::error_code code_;
};

}  // namespace Quorvel

namespace std {
template <>
struct is_error_code_enum<Quorvel::PlaceErrc> : true_type {};
}  // namespace std

#endif  // QUORVEL_ERROR_HPP_
