#ifndef QUORVEL_IO_WIDE_PATH_HPP_
#define QUORVEL_IO_WIDE_PATH_HPP_

#ifdef _WIN32
#include <windows.h>

#include <optional>
#include <string>

namespace Quorvel {

// Windows only: a path as the library takes it (UTF-8) in the UTF-16 Windows opens files by;
// nothing when it is not UTF-8.
inline std::optional<std::wstring> WidePath(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                     static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
  return wide;
}

}  // namespace Quorvel

#endif  // _WIN32
#endif  // QUORVEL_IO_WIDE_PATH_HPP_
