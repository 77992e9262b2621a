// What FileStream does the same on every platform; the open, the reads and the close are in
// file_stream_posix.cpp and file_stream_windows.cpp.
#include "quorvel/io/file_stream.hpp"

#include <utility>

namespace Quorvel {

namespace {
// Large enough that a table of contents takes a few hundred reads, small enough to cost
// nothing next to the tag arrays.
constexpr std::size_t kBufferSize = std::size_t{128} * 1024;
}  // namespace

FileStream::FileStream(const std::string& path)
    : FileStream(path, FileMode::OpenOrCreate, FileAccess::ReadWrite) {}

FileStream::FileStream(const std::string& path, FileMode mode, FileAccess access)
    : FileStream(path, OpenFile(path, mode, access)) {}

FileStream::FileStream(const std::string& path, Opened opened)
    : Stream(path, opened.Regular), handle_(opened.File) {
  if (opened.Regular) buffer_.resize(kBufferSize);
}

FileStream::~FileStream() { Close(); }

// Stream's move takes only Stream's members, so other's own are still there to take.
FileStream::FileStream(FileStream&& other) noexcept
    : Stream(std::move(other)),
      handle_(std::exchange(other.handle_, kNoHandle)),  // NOLINT(bugprone-use-after-move)
      buffer_(std::move(other.buffer_)) {}               // NOLINT(bugprone-use-after-move)

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    Close();
    Stream::operator=(std::move(other));
    handle_ = std::exchange(other.handle_, kNoHandle);  // NOLINT(bugprone-use-after-move)
    buffer_ = std::move(other.buffer_);                 // NOLINT(bugprone-use-after-move)
  }
  return *this;
}

}  // namespace Quorvel
