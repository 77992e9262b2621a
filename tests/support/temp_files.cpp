/*
 * Puts files and folders into the states tests need, such as a file that refuses writing, a folder
 * link or a chosen modification time, and reads some of that state back. The Windows and POSIX
 * branches define the same functions, with OtherOpener on Windows only. The classes set things up
 * in the constructor and undo them in the destructor, so order of declaration matters: an
 * UnwritableFile inside a TempDir must be declared after it, so that it is released before the
 * directory is removed. Clean-up ignores errors, since a destructor must not throw.
 */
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
  // This is null when no test is running, and the fixed name is used then.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                     : std::string("quorvel");
  // Names of parameterised tests contain slashes, which would otherwise ask for nested directories
  // that do not exist.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / (name + "." + std::to_string(random()));
    // create_directory returns false when the directory is already there, so one made by another
    // process is never shared; the loop then draws a new number. Other errors throw at once.
    if (fs::create_directory(candidate)) {
      // The generic form has forward slashes on Windows too, which matches the "/" that File adds.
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
  // Root can write whatever the mode says, hence the second lock. Its result is kept so that the
  // destructor clears only a flag that was set here. The flag must come last, as an immutable file
  // accepts neither content nor a new mode.
  if (::geteuid() == 0) immutable_ = SetImmutable(true);
#endif
  // Tried out and not assumed, because a file system may not support the flag.
  unwritable_ = !CanOpenForWriting();
}

UnwritableFile::~UnwritableFile() {
  // The flag has to go first: while it is set, the change of mode below would fail and the file
  // could not be deleted.
  if (immutable_) SetImmutable(false);
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add, ignored);
}

#ifdef _WIN32

// Opens only an existing file and leaves its content alone. Any failure to open counts as not
// writable, whatever its cause.
bool UnwritableFile::CanOpenForWriting() const {
  HANDLE file =
      ::CreateFileW(fs::u8path(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool UnwritableFile::SetImmutable(bool) { return false; }

// A refused open does not throw, so a test can check through Opened that the sharing rules turned
// it away.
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
  // A write that stops short counts as a failure too.
  return ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}
// Handles of every kind are counted, not just files, so only the difference between two readings
// tells something.
int OpenFileCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
}
std::string NullDevice() { return "NUL"; }
bool MakeFifo(const std::string&) { return false; }

bool MakeFolderLink(const std::string& link, const std::string& target) {
  // Without the privilege, only where developer mode allows it.
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Windows does not follow a link whose target is written with forward slashes, so both paths get
  // backslashes first.
  std::wstring wide = fs::u8path(link).make_preferred().wstring();
  if (!::CreateSymbolicLinkW(wide.c_str(), fs::u8path(target).make_preferred().c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged)) {
    return false;
  }
  // Wine says yes and makes nothing.
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

#else

bool UnwritableFile::CanOpenForWriting() const {
  // Without O_CREAT or O_TRUNC the probe neither makes the file nor empties it.
  int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool UnwritableFile::SetImmutable(bool on) {
  // Reading is enough for changing the flags, and an immutable file could not be opened for
  // writing to clear them again.
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The present flags are read first so that the others survive the change. If reading fails,
  // nothing is set, which keeps the zero in `flags` from wiping them.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

int OpenFileCount() {
  int count = 0;
  // The listing includes the descriptor opened to read the directory itself; it is there in each
  // reading, so it cancels out when two are compared.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::string NullDevice() { return "/dev/null"; }

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool MakeFolderLink(const std::string& link, const std::string& target) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

#endif

// Through the platform's own calls and in its own unit: std::filesystem's clock under Wine
// reads a time it cannot convert as the current time, which made two reads of one unchanged
// file differ whenever a second boundary fell between them.
#ifdef _WIN32
namespace {
// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
std::wstring Wide(const std::string& path) { return fs::u8path(path).wstring(); }
}  // namespace

void SetModificationTime(const std::string& path, std::int64_t seconds) {
  // Asks only for the right to change attributes, not content, and lets others keep the file open
  // for reading or writing.
  HANDLE file =
      ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  // A second is 10000000 ticks, so 1 second after 1970 gives 116444736010000000. FILETIME takes
  // the number as two 32-bit halves.
  auto ticks = static_cast<std::uint64_t>(kUnixEpochTicks + seconds * 10000000);
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  bool set = ::SetFileTime(file, nullptr, nullptr, &time) != 0;
  ::CloseHandle(file);
  if (!set) throw std::runtime_error("cannot set the time of " + path);
}

std::int64_t ModificationTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    throw std::runtime_error("cannot stat " + path);
  }
  // These ticks count from 1601, so they cannot be compared with the seconds given to
  // SetModificationTime.
  return static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                   data.ftLastWriteTime.dwLowDateTime);
}
#else
void SetModificationTime(const std::string& path, std::int64_t seconds) {
  // The first element is the access time, which UTIME_OMIT leaves as it is; the second sets a
  // whole second with no nanoseconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path);
  }
}

std::int64_t ModificationTime(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
  // Widening before the multiplication keeps the product in 64 bits even where time_t is narrower.
  return std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}
#endif

}  // namespace testing
}  // namespace Quorvel
