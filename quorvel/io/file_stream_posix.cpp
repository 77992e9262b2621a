#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "quorvel/io/file_stream.hpp"
#include "quorvel/io/internal/errors.hpp"

namespace Quorvel {

namespace {

// Large enough that a table of contents takes a few hundred reads, small enough to cost
// nothing next to the tag arrays.
constexpr std::size_t kBufferSize = 128 * 1024;

std::string_view PurposeOf(FileMode mode, FileAccess access) {
  if (access == FileAccess::Read) return "for reading";
  return mode == FileMode::OpenOrCreate ? "for reading and writing (created if missing)"
                                        : "for reading and writing";
}

}  // namespace

FileStream::FileStream(const std::string& path)
    : FileStream(path, FileMode::OpenOrCreate, FileAccess::ReadWrite) {}

FileStream::FileStream(const std::string& path, FileMode mode, FileAccess access)
    : FileStream(path, OpenFile(path, mode, access)) {}

FileStream::FileStream(const std::string& path, Opened opened)
    : Stream(path, opened.Regular), descriptor_(opened.Descriptor) {
  if (opened.Regular) buffer_.resize(kBufferSize);
}

FileStream::Opened FileStream::OpenFile(const std::string& path, FileMode mode, FileAccess access) {
  int flags = (access == FileAccess::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
  if (mode == FileMode::OpenOrCreate) flags |= O_CREAT;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; on a regular file it
  // changes nothing, and other kinds of file are never read.
  flags |= O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  std::string_view purpose = PurposeOf(mode, access);
  if (fd < 0) internal::ThrowOpenError(path, purpose, errno);

  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    internal::ThrowOpenError(path, purpose, error);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    internal::ThrowOpenError(path, purpose, EISDIR);
  }
  return {fd, S_ISREG(info.st_mode)};
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() noexcept {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

FileStream::FileStream(FileStream&& other) noexcept
    : Stream(std::move(other)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      buffer_(std::move(other.buffer_)) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    Close();
    Stream::operator=(std::move(other));
    descriptor_ = std::exchange(other.descriptor_, -1);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

std::int64_t FileStream::Length() {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) internal::ThrowReadError(Path(), Position(), errno);
  return static_cast<std::int64_t>(info.st_size);
}

Stream::Window FileStream::Load(std::int64_t offset) {
  if (!CanSeek()) internal::ThrowNotSeekable(Path(), offset);
  std::size_t filled = 0;
  while (filled < buffer_.size()) {
    ssize_t n = ::pread(descriptor_, buffer_.data() + filled, buffer_.size() - filled,
                        static_cast<off_t>(offset + static_cast<std::int64_t>(filled)));
    if (n < 0) {
      if (errno == EINTR) continue;
      internal::ThrowReadError(Path(), offset + static_cast<std::int64_t>(filled), errno);
    }
    if (n == 0) return {buffer_.data(), offset, filled, true};
    filled += static_cast<std::size_t>(n);
  }
  return {buffer_.data(), offset, filled, false};
}

}  // namespace Quorvel
