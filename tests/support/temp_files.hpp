#ifndef QUORVEL_TESTS_SUPPORT_TEMP_FILES_HPP_
#define QUORVEL_TESTS_SUPPORT_TEMP_FILES_HPP_

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel {
namespace testing {

// A path in a fresh directory of its own, named after the running test, removed (with all
// it holds) when this object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file holding `content` that cannot be opened for writing: mode 0444, and when running as
// root (which ignores modes) also immutable, where the file system allows that.
class UnwritableFile {
 public:
  UnwritableFile(const std::string& path, const std::vector<std::uint8_t>& content);
  ~UnwritableFile();
  UnwritableFile(const UnwritableFile&) = delete;
  UnwritableFile& operator=(const UnwritableFile&) = delete;

  // False when root could still write it; a test should then skip.
  bool Unwritable() const;

 private:
  bool SetImmutable(bool on);
  std::string path_;
  bool immutable_ = false;
};

// How many file descriptors this process has open.
int OpenDescriptorCount();

}  // namespace testing
}  // namespace Quorvel

#endif  // QUORVEL_TESTS_SUPPORT_TEMP_FILES_HPP_
