#include "tests/support/temp_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "tests/support/map_builder.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quorvel {
namespace testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                     : std::string("quorvel");
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / (name + "." + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      path_ = candidate.generic_u8string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

UnwritableFile::UnwritableFile(const std::string& path, const std::vector<std::uint8_t>& content)
    : path_(path) {
  WriteFile(path, content);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#ifndef _WIN32
  if (::geteuid() == 0) immutable_ = SetImmutable(true);
#endif
  unwritable_ = !CanOpenForWriting();
}

UnwritableFile::~UnwritableFile() {
  if (immutable_) SetImmutable(false);
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add, ignored);
}

#ifdef _WIN32

bool UnwritableFile::CanOpenForWriting() const {
  HANDLE file =
      ::CreateFileW(fs::u8path(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool UnwritableFile::SetImmutable(bool) { return false; }

OtherOpener::OtherOpener(const std::string& path, unsigned long access, unsigned long share)
    : handle_(::CreateFileW(fs::u8path(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}

OtherOpener::~OtherOpener() {
  if (Opened()) ::CloseHandle(handle_);
}

bool OtherOpener::Opened() const { return handle_ != INVALID_HANDLE_VALUE; }

bool OtherOpener::Append(const std::string& bytes) {
  ::SetFilePointer(handle_, 0, nullptr, FILE_END);
  DWORD written = 0;
  return ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}
int OpenFileCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
}
std::string NullDevice() { return "NUL"; }
bool MakeFifo(const std::string&) { return false; }

#else

bool UnwritableFile::CanOpenForWriting() const {
  int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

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

int OpenFileCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::string NullDevice() { return "/dev/null"; }

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

#endif

void SetModificationTime(const std::string& path, std::int64_t seconds) {
  fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(seconds)));
}

std::int64_t ModificationTime(const std::string& path) {
  return std::chrono::duration_cast<std::chrono::seconds>(
             fs::last_write_time(path).time_since_epoch())
      .count();
}

}  // namespace testing
}  // namespace Quorvel
