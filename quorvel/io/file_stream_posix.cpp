// FileStream on POSIX: open(2), pread(2), close(2). There are no share modes: other openers
// may always read and write the file meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "quorvel/io/file_stream.hpp"
#include "quorvel/io/internal/errors.hpp"

namespace Quorvel {

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// Reads errno, so it must run before any other system call that could overwrite it.
std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

FileState StateOf(const struct stat& info) {
#if defined(__APPLE__)
  const struct timespec& modified = info.st_mtimespec;
  const struct timespec& changed = info.st_ctimespec;
#else
  const struct timespec& modified = info.st_mtim;
  const struct timespec& changed = info.st_ctim;
#endif
  // Seconds are widened to 64 bits before the multiplication, so a 32-bit time_t cannot overflow:
  // 2 s and 5 ns give 2000000005.
  auto nanoseconds = [](const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 +
           static_cast<std::int64_t>(time.tv_nsec);
  };
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size), nanoseconds(modified), nanoseconds(changed)};
}

}  // namespace

FileStream::Opened FileStream::OpenFile(const std::string& path, FileMode mode, FileAccess access) {
  // O_CLOEXEC keeps the descriptor out of programs the process executes; O_NOCTTY keeps a terminal
  // opened by path from becoming the controlling one.
  int flags = (access == FileAccess::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
  if (mode == FileMode::OpenOrCreate) flags |= O_CREAT;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; on a regular file it
  // changes nothing, and other kinds of file are never read.
  flags |= O_NONBLOCK;
  std::string_view purpose = internal::OpenPurpose(mode, access);
  // The system would open the path only up to a NUL byte: another file than the one named.
  if (path.find('\0') != std::string::npos) {
    internal::ThrowOpenError(path, purpose, std::make_error_code(std::errc::invalid_argument));
  }
  int fd;
  // A signal can interrupt the open before it yields a descriptor, so EINTR tries again; any other
  // failure ends the loop. The mode 0666 matters only when O_CREAT makes the file, and the umask
  // narrows it.
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) internal::ThrowOpenError(path, purpose, LastError());

  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved before close(), which may change errno.
    std::error_code error = LastError();
    ::close(fd);
    internal::ThrowOpenError(path, purpose, error);
  }
  // open(2) accepts a directory for reading only, so it is turned away here, once the descriptor
  // is closed.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    internal::ThrowOpenError(path, purpose, std::make_error_code(std::errc::is_a_directory));
  }
  // The constructor allocates the window buffer only when this says the file is regular.
  return {fd, S_ISREG(info.st_mode)};
}

void FileStream::Close() noexcept {
  // Resetting the handle makes a second Close() harmless, as when a moved-from stream is
  // destroyed.
  if (handle_ != kNoHandle) ::close(Descriptor(handle_));
  handle_ = kNoHandle;
}

std::int64_t FileStream::Length() {
  struct stat info {};
  if (::fstat(Descriptor(handle_), &info) != 0) {
    internal::ThrowReadError(Path(), Position(), LastError());
  }
  return static_cast<std::int64_t>(info.st_size);
}

Stream::Window FileStream::Load(std::int64_t offset) {
  if (!CanSeek()) internal::ThrowNotSeekable(Path(), offset);
  std::size_t filled = ReadDirect(offset, buffer_.data(), buffer_.size());
  // A short fill means the file ended. With the 131072-byte buffer, a 200000-byte file loaded at
  // 131072 fills 68928 bytes and is marked as ending; a file that ends exactly at the buffer's
  // edge is not, and the next load returns 0 bytes with the mark set.
  return {buffer_.data(), offset, filled, filled < buffer_.size()};
}

std::size_t FileStream::ReadDirect(std::int64_t offset, std::uint8_t* destination,
                                   std::size_t count) {
  return ReadShared(offset, destination, count);
}

std::size_t FileStream::ReadShared(std::int64_t offset, std::uint8_t* destination,
                                   std::size_t count) const {
  if (!CanSeek()) internal::ThrowNotSeekable(Path(), offset);
  std::size_t filled = 0;
  while (filled < count) {
    // pread leaves the descriptor's own offset alone, which lets threads share it. It may return
    // less than asked: if 100 bytes at 1000 yield 60, the next turn asks for 40 at 1060.
    ssize_t n = ::pread(Descriptor(handle_), destination + filled, count - filled,
                        static_cast<off_t>(offset + static_cast<std::int64_t>(filled)));
    if (n < 0) {
      if (errno == EINTR) continue;
      internal::ThrowReadError(Path(), offset + static_cast<std::int64_t>(filled), LastError());
    }
    // Zero is the end of the file, the one case that returns fewer than `count` bytes.
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

FileState FileStream::State() const {
  struct stat info {};
  if (::fstat(Descriptor(handle_), &info) != 0) {
    internal::ThrowReadError(Path(), 0, LastError());
  }
  return StateOf(info);
}

std::optional<FileState> FileStream::StateAt(const std::string& path, std::error_code& reason) {
  struct stat info {};
  // Follows symbolic links, as the open does, so the result compares with State(). On success
  // `reason` is left as it was.
  if (::stat(path.c_str(), &info) != 0) {
    reason = LastError();
    return std::nullopt;
  }
  return StateOf(info);
}

}  // namespace Quorvel
