#ifndef QUORVEL_IO_FILE_STREAM_HPP_
#define QUORVEL_IO_FILE_STREAM_HPP_

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/io/stream.hpp"

/// \file
/// \brief FileStream: a Stream over a file it owns, and what tells a file's versions apart.

namespace Quorvel {

/// Whether an open may create the file.
enum class FileMode {
  /// The file must exist.
  Open,
  /// An empty file is created when none exists; an existing one is never truncated.
  OpenOrCreate,
};

/// What an open asks of the file.
enum class FileAccess {
  /// Reading only.
  Read,
  /// Reading and writing (the library itself never writes).
  ReadWrite,
};

/// What tells one file from another, and one version of a file from the next, as the system
/// keeps them.
struct FileState {
  /// The device (POSIX) or the volume's serial number (Windows).
  std::uint64_t Volume = 0;
  /// The inode (POSIX) or the file index (Windows).
  std::uint64_t FileId = 0;
  /// The size in bytes.
  std::int64_t Size = 0;
  /// The modification time: nanoseconds since 1970 (POSIX), 100-nanosecond units since 1601
  /// (Windows).
  std::int64_t Modified = 0;
  /// When the file's status last changed, in nanoseconds since 1970 (POSIX: the inode's
  /// change time, which a program that puts the modification time back cannot put back);
  /// 0 on Windows.
  std::int64_t StatusChanged = 0;
};

/// A Stream over a file, which it owns: opened by the constructor, closed by the destructor.
/// Other openers may read and write the file meanwhile. The stream itself never writes.
///
/// A path that is not a regular file (a pipe, a terminal, a device) opens, but the stream
/// cannot seek and its first seek or read throws NotSeekableError; nothing ever waits for
/// input. A directory fails to open.
///
/// Threads: a FileStream has a window and a position, so it belongs to one thread at a time;
/// only State() and ReadShared() may be called from several at once.
class QUORVEL_API FileStream final : public Stream {
 public:
  /// Opens `path` for reading and writing, creating an empty file when none exists. Throws
  /// OpenError with the system's reason.
  explicit FileStream(const std::string& path);
  /// Opens `path` as asked; FileMode::Open with FileAccess::Read never creates or changes
  /// anything. Throws OpenError with the system's reason.
  FileStream(const std::string& path, FileMode mode, FileAccess access);
  /// Closes the file.
  ~FileStream() override;

  /// Takes `other`'s file, window and position; `other` is left closed.
  FileStream(FileStream&& other) noexcept;
  /// Closes this stream's file and takes `other`'s.
  FileStream& operator=(FileStream&& other) noexcept;

  /// The file's length now. Throws ReadError if the system cannot tell.
  std::int64_t Length() override;

  /// The open file's state now. Throws ReadError if the system cannot tell.
  FileState State() const;
  /// The state of the file that `path` names now; empty, with `reason` set, when it names
  /// none. Throws nothing but std::bad_alloc.
  static std::optional<FileState> StateAt(const std::string& path, std::error_code& reason);

  /// Copies up to `count` bytes from `offset` (>= 0) into `destination`, fewer only where the
  /// file ends; touches no window and no position, so any number of threads may call it at
  /// once. Throws NotSeekableError when the file is not a regular file, ReadError when the
  /// system fails the read.
  std::size_t ReadShared(std::int64_t offset, std::uint8_t* destination, std::size_t count) const;

 protected:
  /// Reads a window of the file's bytes at `offset` into the stream's buffer.
  Window Load(std::int64_t offset) override;
  /// The platform's read at a position, straight into `destination`.
  std::size_t ReadDirect(std::int64_t offset, std::uint8_t* destination,
                         std::size_t count) override;

 private:
  // A POSIX file descriptor or a Windows HANDLE, as the platform has it.
  using Handle = std::intptr_t;
  static constexpr Handle kNoHandle = -1;
  struct Opened {
    Handle File;
    bool Regular;
  };
  FileStream(const std::string& path, Opened opened);
  // The platform's half: file_stream_posix.cpp or file_stream_windows.cpp.
  static Opened OpenFile(const std::string& path, FileMode mode, FileAccess access);
  void Close() noexcept;

  Handle handle_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace Quorvel

#endif  // QUORVEL_IO_FILE_STREAM_HPP_
