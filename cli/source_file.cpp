/*
 * Reads byte ranges of a file at given offsets, through Win32 or POSIX calls. The constructor
 * opens the file and records its length once; ReadAt then loops until the whole range has arrived,
 * and system failures go through Fail, which throws a SourceError. Each read carries its own
 * offset, so calls can come in any order.
 */
#include "cli/source_file.hpp"

#ifdef _WIN32
#include <windows.h>

#include "cli/wide_path.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "cli/text_escape.hpp"

namespace Quorvel {
namespace cli {

namespace {

// Control characters in the path are escaped, so a line break in a file name cannot split the
// message.
[[noreturn]] void Fail(const std::string& path, const std::string& what, std::error_code code) {
  throw SourceError(VisibleText(path) + ": " + what + ": " + code.message());
}

#ifdef _WIN32
// A path whose bytes are not UTF-8 has no Windows name: it names nothing that can be opened.
std::wstring Wide(const std::string& utf8) { return WidePath(utf8).value_or(L"?"); }
// GetLastError() codes belong to the system category; the POSIX branches pair errno with the
// generic one.
std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }
#endif

}  // namespace

SourceFile::SourceFile(const std::string& path) : path_(path) {
#ifdef _WIN32
  HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(path, "cannot open for reading", LastError());
  handle_ = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file, &size)) Fail(path, "cannot read", LastError());
  length_ = size.QuadPart;
#else
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path, "cannot open for reading", {errno, std::generic_category()});
  handle_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) Fail(path, "cannot read", {errno, std::generic_category()});
  length_ = static_cast<std::int64_t>(info.st_size);
#endif
}

SourceFile::~SourceFile() {
#ifdef _WIN32
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
  ::close(static_cast<int>(handle_));
#endif
}

void SourceFile::ReadAt(std::int64_t offset, char* bytes, std::size_t count) {
  // Fixed before the loop moves `offset`, so an error names the offset the caller asked for even
  // when a later piece fails.
  std::string at = "cannot read at offset " + std::to_string(offset);
  while (count > 0) {
#ifdef _WIN32
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD n = 0;
    // ReadFile takes a 32-bit count, so large reads go in pieces of at most 1 GiB: 2.5 GiB takes
    // at least three rounds.
    DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), bytes, ask, &n, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF)
        n = 0;
      else
        Fail(path_, at, LastError());
    }
#else
    ssize_t n = ::pread(static_cast<int>(handle_), bytes, count, static_cast<off_t>(offset));
    if (n < 0) {
      // A signal interrupted the call before any byte was read; the same range is asked for again.
      if (errno == EINTR) continue;
      Fail(path_, at, {errno, std::generic_category()});
    }
#endif
    // The file was cut after it was opened.
    if (n == 0) throw SourceError(VisibleText(path_) + ": " + at + ": the file ends there");
    // A read may return fewer bytes than asked: after 300 of 1000, the next round asks for 700,
    // 300 bytes further on.
    bytes += n;
    count -= static_cast<std::size_t>(n);
    offset += static_cast<std::int64_t>(n);
  }
}

}  // namespace cli
}  // namespace Quorvel
