/*
 * Writes an output file through a temporary beside it. The constructor checks the target and
 * creates the temporary, the caller writes to Descriptor(), and Commit() closes and renames it;
 * without a Commit() the destructor deletes it. A descriptor_ of -1 means there is nothing left to
 * clean up. On POSIX systems the temporary's name is also kept in a global buffer for a signal
 * handler, so only one ReplacedFile may be open at a time.
 */
#include "cli/replaced_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <io.h>

#include "quorvel/io/wide_path.hpp"
#else
#include <unistd.h>
#endif

namespace Quorvel {
namespace cli {

namespace {

std::string Failure(const std::string& path, const std::string& what) { return path + ": " + what; }

// Reads errno, so call it before anything else that may change errno.
std::string SystemFailure(const std::string& path, const char* doing) {
  return Failure(path, std::string(doing) + ": " + std::strerror(errno));
}

#ifndef _WIN32
// The temporary being written, for the signal handler to remove: one at a time.
char gTemporary[4096];
// True only while gTemporary holds a complete name: set after the copy, cleared after the unlink
// or rename.
std::atomic<bool> gTemporaryOpen{false};

// Calls only functions allowed in a signal handler. With the default action restored, the raised
// signal ends the process once the handler returns, so the parent sees a death by that signal and
// not a normal exit.
extern "C" void RemoveTemporaryAndStop(int signal) {
  if (gTemporaryOpen) ::unlink(gTemporary);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}
#endif

std::string RandomSuffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 35);
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(device)];
  return suffix;
}

}  // namespace

ReplacedFile::ReplacedFile(const std::string& path, const std::string& keep) : path_(path) {
#ifdef _WIN32
  auto wide = WidePath(path);
  auto wideKeep = WidePath(keep);
  if (!wide) throw OutputFileError(Failure(path, "not a UTF-8 path"));
  struct _stat64 target {};
  if (::_wstat64(wide->c_str(), &target) == 0) {
    if ((target.st_mode & _S_IFMT) != _S_IFREG) {
      throw OutputFileError(Failure(path, "is there and not a file"));
    }
    // Access 0 asks for the file's attributes only. Volume serial and file index together identify
    // a file, so another spelling of the path or a hard link to the map is recognised too.
    HANDLE a =
        ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE b = wideKeep ? ::CreateFileW(wideKeep->c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr)
                        : INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    bool same = a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE &&
                ::GetFileInformationByHandle(a, &ia) && ::GetFileInformationByHandle(b, &ib) &&
                ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    if (a != INVALID_HANDLE_VALUE) ::CloseHandle(a);
    if (b != INVALID_HANDLE_VALUE) ::CloseHandle(b);
    if (same) throw OutputFileError(Failure(path, "is the map itself; it is never written"));
  }
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = path + ".quorvel-" + RandomSuffix();
    descriptor_ = ::_wopen(WidePath(temporary_)->c_str(),
                           _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
#else
  struct stat target {};
  // lstat looks at a link itself, not at what it points to: the rename in Commit() replaces the
  // link and leaves its target alone.
  if (::lstat(path.c_str(), &target) == 0) {
    if (!S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode)) {
      throw OutputFileError(Failure(path, "is there and not a file"));
    }
    struct stat map {};
    if (::stat(keep.c_str(), &map) == 0 && map.st_dev == target.st_dev &&
        map.st_ino == target.st_ino) {
      throw OutputFileError(Failure(path, "is the map itself; it is never written"));
    }
  }
  // The temporary's name adds 9 characters for ".quorvel-", 8 random ones and a final null, 18 in
  // all, so 32 leaves room in the buffer.
  if (path.size() + 32 > sizeof gTemporary) throw OutputFileError(Failure(path, "path too long"));
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = path + ".quorvel-" + RandomSuffix();
    // O_EXCL makes an existing file an EEXIST failure, which earns another random name, up to 100
    // tries; other errors end the loop at once.
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  if (descriptor_ >= 0) {
    // The name is copied before the flag is set, or a signal in between could unlink a half-copied
    // path.
    std::memcpy(gTemporary, temporary_.c_str(), temporary_.size() + 1);
    gTemporaryOpen = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction action {};
      action.sa_handler = RemoveTemporaryAndStop;
      ::sigaction(signal, &action, nullptr);
    }
  }
#endif
  if (descriptor_ < 0) throw OutputFileError(SystemFailure(temporary_, "cannot create"));
}

ReplacedFile::~ReplacedFile() {
  if (descriptor_ < 0) return;
#ifdef _WIN32
  ::_close(descriptor_);
  ::_wunlink(WidePath(temporary_)->c_str());
#else
  ::close(descriptor_);
  ::unlink(temporary_.c_str());
  gTemporaryOpen = false;
#endif
}

void ReplacedFile::Commit() {
#ifdef _WIN32
  int closed = ::_close(descriptor_);
  // Cleared before anything can throw, so that the destructor does not close the descriptor a
  // second time.
  descriptor_ = -1;
  // The file has to be closed before it can be moved, and a failed close may mean that bytes were
  // lost, so the target is then left as it was.
  if (closed != 0 || !::MoveFileExW(WidePath(temporary_)->c_str(), WidePath(path_)->c_str(),
                                    MOVEFILE_REPLACE_EXISTING)) {
    ::_wunlink(WidePath(temporary_)->c_str());
    throw OutputFileError(Failure(path_, "cannot be written"));
  }
#else
  int closed = ::close(descriptor_);
  descriptor_ = -1;
  if (closed != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    // The message is built before the unlink, which could overwrite errno.
    std::string message = SystemFailure(path_, "cannot be written");
    ::unlink(temporary_.c_str());
    gTemporaryOpen = false;
    throw OutputFileError(message);
  }
  gTemporaryOpen = false;
#endif
}

}  // namespace cli
}  // namespace Quorvel
