#include "cli/path_list.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "quorvel/io/wide_path.hpp"
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Quorvel {
namespace cli {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The list's path is UTF-8, as every path the tool takes; Windows opens it through UTF-16.
std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
  std::optional<std::wstring> wide = WidePath(path);
  if (!wide) {
    errno = ENOENT;
    return nullptr;
  }
  return ::_wfopen(wide->c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

PathListError Failure(const std::string& listPath, int error) {
  return PathListError("cannot read the path list " + listPath + ": " + std::strerror(error));
}

}  // namespace

std::vector<std::string> SplitPathList(const std::string& bytes, char separator) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find(separator, start);
    if (end == std::string::npos) end = bytes.size();
    paths.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return paths;
}

std::vector<std::string> ReadPathList(const std::string& listPath, char separator) {
  File opened;
  std::FILE* file = stdin;
  if (listPath == "-") {
#ifdef _WIN32
    ::_setmode(::_fileno(stdin), _O_BINARY);
#endif
  } else {
    opened.reset(OpenForReading(listPath));
    if (!opened) throw Failure(listPath, errno);
    file = opened.get();
  }
  std::string bytes;
  char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  // A directory opens on POSIX and fails at the first read, with EISDIR.
  if (std::ferror(file)) throw Failure(listPath, errno);
  return SplitPathList(bytes, separator);
}

}  // namespace cli
}  // namespace Quorvel
