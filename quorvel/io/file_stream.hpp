#ifndef QUORVEL_IO_FILE_STREAM_HPP_
#define QUORVEL_IO_FILE_STREAM_HPP_

#include <cstdint>
#include <string>
#include <vector>

#include "quorvel/io/stream.hpp"

namespace Quorvel {

enum class FileMode {
  Open,          // the file must exist
  OpenOrCreate,  // an empty file is created when none exists; an existing one is never truncated
};

enum class FileAccess {
  Read,
  ReadWrite,
};

// A Stream over a file, which it owns: opened by the constructor, closed by the destructor.
// Other openers may read and write the file meanwhile. The stream itself never writes.
//
// A path that is not a regular file (a pipe, a terminal, a device) opens, but the stream
// cannot seek and its first seek or read throws NotSeekableError; nothing ever waits for
// input. A directory fails to open.
class FileStream final : public Stream {
 public:
  // Opens `path` for reading and writing, creating an empty file when none exists (the open a
  // map needs). Throws OpenError with the system's reason.
  explicit FileStream(const std::string& path);
  // Opens `path` as asked; FileMode::Open with FileAccess::Read never creates or changes
  // anything. Throws OpenError with the system's reason.
  FileStream(const std::string& path, FileMode mode, FileAccess access);
  ~FileStream() override;

  FileStream(FileStream&& other) noexcept;
  FileStream& operator=(FileStream&& other) noexcept;

  std::int64_t Length() override;

 protected:
  Window Load(std::int64_t offset) override;
  // The platform's read at a position, straight into `destination`.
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
