// FileStream on Windows: CreateFileW, ReadFile at an offset, CloseHandle. Paths are UTF-8 and
// go to the wide-character API, so any name opens. Other openers may read and write the file
// meanwhile (FILE_SHARE_READ | FILE_SHARE_WRITE); an opener that denies writing makes our open
// fail with a sharing violation, as it should.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "quorvel/io/file_stream.hpp"
#include "quorvel/io/internal/errors.hpp"

namespace Quorvel {

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::error_code LastError() {
  return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// UTF-8 to UTF-16; empty, with `error` set, when `text` is not well-formed UTF-8.
std::wstring Widen(const std::string& text, std::error_code& error) {
  if (text.empty()) return {};
  int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                     static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) {
    error = LastError();
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), length);
  return wide;
}

FileState StateOf(const BY_HANDLE_FILE_INFORMATION& info) {
  auto join = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | static_cast<std::uint64_t>(low);
  };
  return {static_cast<std::uint64_t>(info.dwVolumeSerialNumber),
          join(info.nFileIndexHigh, info.nFileIndexLow),
          static_cast<std::int64_t>(join(info.nFileSizeHigh, info.nFileSizeLow)),
          static_cast<std::int64_t>(
              join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
          0};
}

}  // namespace

FileStream::Opened FileStream::OpenFile(const std::string& path, FileMode mode, FileAccess access) {
  std::string_view purpose = internal::OpenPurpose(mode, access);
  // The system would open the path only up to a NUL character: another file than the one named.
  if (path.find('\0') != std::string::npos) {
    internal::ThrowOpenError(path, purpose, std::make_error_code(std::errc::invalid_argument));
  }
  std::error_code error;
  std::wstring wide = Widen(path, error);
  if (error) internal::ThrowOpenError(path, purpose, error);
  if (wide.empty()) {
    internal::ThrowOpenError(path, purpose,
                             std::make_error_code(std::errc::no_such_file_or_directory));
  }

  DWORD desired = GENERIC_READ | (access == FileAccess::ReadWrite ? GENERIC_WRITE : 0);
  DWORD disposition = mode == FileMode::OpenOrCreate ? OPEN_ALWAYS : OPEN_EXISTING;
  HANDLE file = ::CreateFileW(wide.c_str(), desired, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastError();
    // Windows says "access denied" for a directory; say what it is.
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = std::make_error_code(std::errc::is_a_directory);
    }
    internal::ThrowOpenError(path, purpose, error);
  }
  // Pipes, consoles and devices such as NUL have no positions.
  bool regular = ::GetFileType(file) == FILE_TYPE_DISK;
  return {reinterpret_cast<std::intptr_t>(file), regular};
}

void FileStream::Close() noexcept {
  if (handle_ != kNoHandle) ::CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
}

std::int64_t FileStream::Length() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(AsHandle(handle_), &size)) {
    internal::ThrowReadError(Path(), Position(), LastError());
  }
  return static_cast<std::int64_t>(size.QuadPart);
}

Stream::Window FileStream::Load(std::int64_t offset) {
  if (!CanSeek()) internal::ThrowNotSeekable(Path(), offset);
  std::size_t filled = ReadDirect(offset, buffer_.data(), buffer_.size());
  return {buffer_.data(), offset, filled, filled < buffer_.size()};
}

std::size_t FileStream::ReadDirect(std::int64_t offset, std::uint8_t* destination,
                                   std::size_t count) {
  return ReadShared(offset, destination, count);
}

// ReadFile with an OVERLAPPED offset on a handle opened for synchronous reads reads at that
// offset whatever the file pointer says, so threads may read at once.
std::size_t FileStream::ReadShared(std::int64_t offset, std::uint8_t* destination,
                                   std::size_t count) const {
  if (!CanSeek()) internal::ThrowNotSeekable(Path(), offset);
  std::size_t filled = 0;
  while (filled < count) {
    auto at = static_cast<std::uint64_t>(offset) + filled;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    // ReadFile takes a 32-bit count.
    auto wanted = static_cast<DWORD>(std::min<std::size_t>(count - filled, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), destination + filled, wanted, &got, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      internal::ThrowReadError(Path(), offset + static_cast<std::int64_t>(filled), LastError());
    }
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

FileState FileStream::State() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(AsHandle(handle_), &info)) {
    internal::ThrowReadError(Path(), 0, LastError());
  }
  return StateOf(info);
}

std::optional<FileState> FileStream::StateAt(const std::string& path, std::error_code& reason) {
  std::wstring wide = Widen(path, reason);
  if (reason) return std::nullopt;
  // No access asked: only the file's attributes are read, and no opener is kept out.
  HANDLE file =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = LastError();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool known = ::GetFileInformationByHandle(file, &info) != 0;
  if (!known) reason = LastError();
  ::CloseHandle(file);
  if (!known) return std::nullopt;
  return StateOf(info);
}

}  // namespace Quorvel
