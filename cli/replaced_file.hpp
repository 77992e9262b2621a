#ifndef QUORVEL_CLI_REPLACED_FILE_HPP_
#define QUORVEL_CLI_REPLACED_FILE_HPP_

#include <stdexcept>
#include <string>

namespace Quorvel {
namespace cli {

// A file the tool cannot write (its folder, a folder in its place, the map itself, ...).
struct OutputFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file written whole or not at all: the bytes go to a new temporary file beside `path`, which
// Commit() renames over `path`. Until then `path` is untouched, and a temporary not committed
// is removed (also when the tool is interrupted by a signal). Refuses a `path` that is the
// file `keep` (the map being read), or is there and not a regular file or link.
class ReplacedFile {
 public:
  ReplacedFile(const std::string& path, const std::string& keep);
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  int Descriptor() const { return descriptor_; }
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
  int descriptor_ = -1;
};

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_REPLACED_FILE_HPP_
