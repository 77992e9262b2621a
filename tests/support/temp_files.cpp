#include "tests/support/temp_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace testing {

TempDir::TempDir() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                     : std::string("quorvel");
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::string pattern = std::filesystem::temp_directory_path().string() + "/" + name + ".XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

UnwritableFile::UnwritableFile(const std::string& path, const std::vector<std::uint8_t>& content)
    : path_(path) {
  WriteFile(path, content);
  ::chmod(path.c_str(), 0444);
  if (::geteuid() == 0) immutable_ = SetImmutable(true);
}

UnwritableFile::~UnwritableFile() {
  if (immutable_) SetImmutable(false);
}

bool UnwritableFile::Unwritable() const { return ::geteuid() != 0 || immutable_; }

bool UnwritableFile::SetImmutable(bool on) {
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace testing
}  // namespace Quorvel
