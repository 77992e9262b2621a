#ifndef QUORVEL_TESTS_SUPPORT_TEMP_FILES_HPP_
#define QUORVEL_TESTS_SUPPORT_TEMP_FILES_HPP_

#include <string>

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

// How many file descriptors this process has open.
int OpenDescriptorCount();

}  // namespace testing
}  // namespace Quorvel

#endif  // QUORVEL_TESTS_SUPPORT_TEMP_FILES_HPP_
