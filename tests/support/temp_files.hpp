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

// A file holding `content` that cannot be opened for writing: read-only, and when running as
// root on POSIX (which ignores modes) also immutable, where the file system allows that. Root
// under Wine can still write it.
class UnwritableFile {
 public:
  UnwritableFile(const std::string& path, const std::vector<std::uint8_t>& content);
  ~UnwritableFile();
  UnwritableFile(const UnwritableFile&) = delete;
  UnwritableFile& operator=(const UnwritableFile&) = delete;

  // False when it could still be opened for writing; a test should then skip.
  bool Unwritable() const { return unwritable_; }

 private:
  bool SetImmutable(bool on);
  bool CanOpenForWriting() const;
  std::string path_;
  bool immutable_ = false;
  bool unwritable_ = false;
};

#ifdef _WIN32
// Another program's handle on a file, opened with the access and the sharing it asks for
// (GENERIC_READ, FILE_SHARE_WRITE, ... as numbers, so that windows.h stays out of tests).
class OtherOpener {
 public:
  OtherOpener(const std::string& path, unsigned long access, unsigned long share);
  ~OtherOpener();
  OtherOpener(const OtherOpener&) = delete;
  OtherOpener& operator=(const OtherOpener&) = delete;

  bool Opened() const;
  // Writes `bytes` at the end of the file.
  bool Append(const std::string& bytes);

 private:
  void* handle_;
};
#endif

// How many files (descriptors, or handles on Windows) this process has open.
int OpenFileCount();

// The device that reads as empty: /dev/null, or NUL on Windows.
std::string NullDevice();

// Makes a symbolic link at `link` to the folder `target`; false where the system does not let
// this process (Windows without the privilege; under Wine it is a Unix symbolic link).
bool MakeFolderLink(const std::string& link, const std::string& target);

// Makes a FIFO at `path`; false where the system has none (Windows).
bool MakeFifo(const std::string& path);

// Sets a file's modification time to `seconds` after 1970-01-01 UTC.
void SetModificationTime(const std::string& path, std::int64_t seconds);
// A file's modification time in the unit the platform keeps it (nanoseconds on POSIX, 100 ns
// ticks on Windows), for comparing two readings exactly.
std::int64_t ModificationTime(const std::string& path);

}  // namespace testing
}  // namespace Quorvel

#endif  // QUORVEL_TESTS_SUPPORT_TEMP_FILES_HPP_
