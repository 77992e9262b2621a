#include "cli/path_list.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "quorvel/io/wide_path.hpp"
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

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

// The longest path the system takes, in bytes: a longer entry names no file, and reading on
// would hold an endless line (/dev/zero) in memory.
#ifdef _WIN32
constexpr std::size_t kLongestPath = 32767 * 3;  // UTF-16 units, each at most 3 UTF-8 bytes
#elif defined(PATH_MAX)
constexpr std::size_t kLongestPath = PATH_MAX;
#else
constexpr std::size_t kLongestPath = 4096;
#endif

// Splits the list as it is read, so that what it holds stays bounded whatever the input.
class Splitter {
 public:
  Splitter(std::string listName, char separator)
      : listName_(std::move(listName)), separator_(separator) {}

  void Add(std::string_view bytes) {
    while (!bytes.empty()) {
      std::size_t end = bytes.find(separator_);
      std::string_view part = bytes.substr(0, end);
      if (part.size() > kLongestPath - current_.size()) {
        throw Problem("is longer than the longest path the system takes (" +
                      std::to_string(kLongestPath) + " bytes)");
      }
      current_.append(part);
      if (end == std::string_view::npos) return;
      EndEntry();
      bytes.remove_prefix(end + 1);
    }
  }

  std::vector<std::string> Finish() {
    if (!current_.empty()) EndEntry();
    return std::move(paths_);
  }

 private:
  void EndEntry() {
    if (paths_.size() == kMostListedPaths) {
      throw Problem("is one more than the " + std::to_string(kMostListedPaths) +
                    " paths a list may hold");
    }
    paths_.push_back(std::move(current_));
    current_.clear();
  }

  // "the path list LIST: line 7 is ...": the entry being read, counted from 1.
  PathListError Problem(const std::string& what) const {
    return PathListError((listName_.empty() ? std::string() : "the path list " + listName_ + ": ") +
                         (separator_ == '\n' ? "line " : "entry ") +
                         std::to_string(paths_.size() + 1) + " " + what);
  }

  std::string listName_;
  char separator_;
  std::string current_;
  std::vector<std::string> paths_;
};

}  // namespace

std::vector<std::string> SplitPathList(const std::string& bytes, char separator) {
  Splitter splitter("", separator);
  splitter.Add(bytes);
  return splitter.Finish();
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
  Splitter splitter(listPath, separator);
  char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    splitter.Add(std::string_view(chunk, n));
  }
  // A directory opens on POSIX and fails at the first read, with EISDIR.
  if (std::ferror(file)) throw Failure(listPath, errno);
  return splitter.Finish();
}

}  // namespace cli
}  // namespace Quorvel
