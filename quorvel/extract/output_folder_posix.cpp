// POSIX: every folder is opened relative to its parent's descriptor with O_NOFOLLOW and
// O_DIRECTORY, files are created with O_EXCL | O_NOFOLLOW under a temporary name, and the
// rename into place refuses an existing name (renameat2 RENAME_NOREPLACE, else link(2)) unless
// the file is to replace it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "quorvel/extract/output_folder.hpp"

namespace Quorvel {

namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
  throw PlaceError(path + ": " + what + (error != 0 ? ": " + Reason(error) : ""), path);
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~Descriptor() { Reset(); }
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool IsLink(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Renames without replacing: EEXIST when `to` is there.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A hard link never replaces either; the temporary name then goes.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return errno;
  ::unlinkat(folder, from.c_str(), 0);
  return 0;
}

}  // namespace

struct OutputFolder::State {
  std::string Path;
  Descriptor Root;
  std::vector<std::string> CachedFolders;  // the folders of the last file, and their descriptor
  Descriptor Cached;
  unsigned long Counter = 0;
};

struct OutputFolder::File::State {
  int Folder;  // owned by the OutputFolder, which outlives its files
  Descriptor Handle;
  std::string Temporary;
  std::string Name;
  std::string Shown;  // the path as messages show it
  bool Replace;
  std::uint64_t Size = 0;
  bool Committed = false;
};

OutputFolder::OutputFolder(const std::string& path) : state_(std::make_unique<State>()) {
  state_->Path = path;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) Fail(path, "cannot make the folder", error.value());
  state_->Root = Descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (state_->Root.Get() < 0) Fail(path, "cannot open the folder", errno);
}

OutputFolder::~OutputFolder() = default;

OutputFolder::File OutputFolder::Create(const std::vector<std::string>& folders,
                                        const std::string& name, bool replace) {
  State& s = *state_;
  std::string shown = s.Path;
  if (folders != s.CachedFolders || s.Cached.Get() < 0) {
    s.Cached.Reset();
    s.CachedFolders.clear();
    Descriptor current;
    int parent = s.Root.Get();
    for (const std::string& folder : folders) {
      shown += "/" + folder;
      if (::mkdirat(parent, folder.c_str(), 0777) != 0 && errno != EEXIST) {
        Fail(shown, "cannot make the folder", errno);
      }
      Descriptor next(
          ::openat(parent, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (next.Get() < 0) {
        int error = errno;
        if (IsLink(parent, folder)) Fail(shown, "is a symbolic link; not followed", 0);
        if (error == ENOTDIR) Fail(shown, "is not a folder", 0);
        Fail(shown, "cannot open the folder", error);
      }
      current = std::move(next);
      parent = current.Get();
    }
    if (folders.empty()) current = Descriptor(::dup(s.Root.Get()));
    s.Cached = std::move(current);
    s.CachedFolders = folders;
  } else {
    for (const std::string& folder : folders) shown += "/" + folder;
  }
  shown += "/" + name;
  int folder = s.Cached.Get();

  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) Fail(shown, "is a folder; not replaced", 0);
    if (!replace) Fail(shown, "exists; not replaced (--force replaces it)", 0);
  }

  auto state = std::make_unique<File::State>();
  state->Folder = folder;
  state->Name = name;
  state->Shown = shown;
  state->Replace = replace;
  for (;;) {
    state->Temporary =
        ".quorvel-" + std::to_string(::getpid()) + "-" + std::to_string(s.Counter++) + ".part";
    state->Handle =
        Descriptor(::openat(folder, state->Temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (state->Handle.Get() >= 0) break;
    if (errno != EEXIST) Fail(shown, "cannot create a file in the folder", errno);
  }
  return File(std::move(state));
}

OutputFolder::File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
OutputFolder::File::File(File&& other) noexcept = default;

OutputFolder::File::~File() {
  if (state_ && !state_->Committed) {
    state_->Handle.Reset();
    ::unlinkat(state_->Folder, state_->Temporary.c_str(), 0);
  }
}

void OutputFolder::File::Write(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(state_->Handle.Get(), bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(state_->Shown, "cannot write", errno);
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
    state_->Size += static_cast<std::uint64_t>(n);
  }
}

void OutputFolder::File::Skip(std::size_t count) {
  if (::lseek(state_->Handle.Get(), static_cast<off_t>(count), SEEK_CUR) < 0) {
    Fail(state_->Shown, "cannot write", errno);
  }
  state_->Size += count;
}

void OutputFolder::File::Commit() {
  State& s = *state_;
  // A hole at the end has no bytes yet: the length makes it.
  if (::ftruncate(s.Handle.Get(), static_cast<off_t>(s.Size)) != 0) {
    Fail(s.Shown, "cannot write", errno);
  }
  // Some file systems report a failed write only when the file is closed.
  if (::close(s.Handle.Release()) != 0) Fail(s.Shown, "cannot write", errno);
  if (s.Replace) {
    if (::renameat(s.Folder, s.Temporary.c_str(), s.Folder, s.Name.c_str()) != 0) {
      Fail(s.Shown, "cannot replace", errno);
    }
  } else if (int error = RenameNoReplace(s.Folder, s.Temporary, s.Name); error != 0) {
    if (error == EEXIST) Fail(s.Shown, "exists; not replaced (--force replaces it)", 0);
    Fail(s.Shown, "cannot give the file its name", error);
  }
  s.Committed = true;
}

}  // namespace Quorvel
