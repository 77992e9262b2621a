// POSIX: every folder is opened relative to its parent's descriptor with O_NOFOLLOW and
// O_DIRECTORY, files are created with O_EXCL | O_NOFOLLOW under a temporary name, and the
// rename into place refuses an existing name (renameat2 RENAME_NOREPLACE, else link(2)) unless
// the file is to replace it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "quorvel/extract/internal/folder_depth.hpp"
#include "quorvel/extract/output_folder.hpp"

namespace Quorvel {

namespace {

// The system refused, errno `error`: its reason follows the message.
[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
  std::error_code code(error, std::generic_category());
  throw PlaceError(path + ": " + what + ": " + code.message(), path, code);
}

// The library's own rule refused.
[[noreturn]] void Refuse(const std::string& path, const std::string& what, PlaceErrc why) {
  throw PlaceError(path + ": " + what, path, why);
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

// A file's identity: its device and inode.
using Identity = std::pair<dev_t, ino_t>;

Identity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// The permission bits a new file may have: the process's umask, read where the system tells
// it without changing it (Linux), else set and restored at once.
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Whether the folder open as `folder` lies `depth` levels below the folder of identity `root`:
// its `depth`-th parent, reached through "..", which no link can stand for, a few hundred
// levels a call.
bool StillBelow(int folder, std::size_t depth, Identity root) {
  constexpr std::size_t kLevelsACall = 512;  // "../" each: well within PATH_MAX
  Descriptor at;
  int from = folder;
  while (depth > 0) {
    std::size_t levels = std::min(depth, kLevelsACall);
    std::string up;
    for (std::size_t i = 0; i < levels; ++i) up += i == 0 ? ".." : "/..";
    Descriptor parent(::openat(from, up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.Get() < 0) return false;
    at = std::move(parent);
    from = at.Get();
    depth -= levels;
  }
  struct stat info {};
  return ::fstat(from, &info) == 0 && IdentityOf(info) == root;
}

}  // namespace

struct OutputFolder::State {
  // One folder along the current path, open.
  struct Level {
    std::size_t Folder;  // in the ExtractPaths
    Descriptor Handle;
    Identity Id;
  };

  std::string Path;
  Descriptor Root;
  Identity RootId;
  std::vector<Level> Open;  // the folders from DIR down to the last file's, without DIR
  mode_t Umask = 022;
  unsigned long Counter = 0;
  std::map<Identity, std::size_t> Written;  // every file committed, and its tag

  int HandleAt(std::size_t depth) const {
    return depth == 0 ? Root.Get() : Open[depth - 1].Handle.Get();
  }
};

struct OutputFolder::File::State {
  OutputFolder::State* Owner;  // which outlives its files
  int FolderHandle;            // the descriptor of the folder it is in
  Descriptor Handle;
  std::string Temporary;
  std::string Name;
  std::string Shown;  // the path as messages show it
  bool Replace;
  std::size_t Tag;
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
  struct stat root {};
  if (::fstat(state_->Root.Get(), &root) != 0) Fail(path, "cannot open the folder", errno);
  state_->RootId = IdentityOf(root);
  state_->Umask = CurrentUmask();
}

OutputFolder::~OutputFolder() = default;

OutputFolder::File OutputFolder::Create(const ExtractPaths& paths, std::size_t folder,
                                        const std::string& name, bool replace, std::size_t tag) {
  State& s = *state_;
  if (tag < paths.size() && paths[tag].RefusedDepth != 0) {
    Refuse(s.Path, internal::RefusedText(paths[tag].RefusedDepth), PlaceErrc::TooDeep);
  }
  if (std::optional<std::string> why = internal::TooDeep(paths, folder, kMaxDepth)) {
    Refuse(s.Path + "/" + paths.Joined(tag), *why, PlaceErrc::TooDeep);
  }
  // The folders from the top down to `folder`.
  std::vector<std::size_t> chain(paths.FolderAt(folder).Depth);
  for (std::size_t at = folder; at != 0; at = paths.FolderAt(at).Parent) {
    chain[paths.FolderAt(at).Depth - 1] = at;
  }
  // Keep the open folders the path shares with the last one, as long as they are still where
  // their names say: when the deepest is no longer as deep below DIR as it was, one of them
  // was moved away (or swapped), and from that one on they are opened afresh.
  std::size_t kept = 0;
  while (kept < s.Open.size() && kept < chain.size() && s.Open[kept].Folder == chain[kept]) ++kept;
  if (kept > 0 && !StillBelow(s.Open[kept - 1].Handle.Get(), kept, s.RootId)) {
    std::size_t intact = 0;
    while (intact < kept) {
      struct stat now {};
      const std::string component(paths.FolderAt(chain[intact]).Name);
      if (::fstatat(s.HandleAt(intact), component.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(now.st_mode) || IdentityOf(now) != s.Open[intact].Id) {
        break;
      }
      ++intact;
    }
    kept = intact;
  }
  s.Open.resize(kept);

  std::string shown = s.Path;
  for (std::size_t depth = 0; depth < chain.size(); ++depth) {
    const std::string component(paths.FolderAt(chain[depth]).Name);
    shown += "/" + component;
    if (depth < kept) continue;
    int parent = s.HandleAt(depth);
    if (::mkdirat(parent, component.c_str(), 0777) != 0 && errno != EEXIST) {
      Fail(shown, "cannot make the folder", errno);
    }
    Descriptor next(
        ::openat(parent, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) {
      int error = errno;
      if (IsLink(parent, component)) {
        Refuse(shown, "is a symbolic link; not followed", PlaceErrc::LinkInTheWay);
      }
      if (error == ENOTDIR) Refuse(shown, "is not a folder", PlaceErrc::NotAFolder);
      Fail(shown, "cannot open the folder", error);
    }
    struct stat info {};
    if (::fstat(next.Get(), &info) != 0) Fail(shown, "cannot open the folder", errno);
    s.Open.push_back({chain[depth], std::move(next), IdentityOf(info)});
  }
  shown += "/" + name;
  int handle = s.HandleAt(chain.size());

  struct stat existing {};
  bool replacing = false;
  if (::fstatat(handle, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) Refuse(shown, "is a folder; not replaced", PlaceErrc::IsAFolder);
    if (!replace) Refuse(shown, "exists; not replaced", PlaceErrc::NameTaken);
    auto earlier = s.Written.find(IdentityOf(existing));
    if (earlier != s.Written.end()) {
      Refuse(shown, "would replace tag " + std::to_string(earlier->second) + "'s file",
             PlaceErrc::WrittenThisRun);
    }
    replacing = S_ISREG(existing.st_mode);
  }

  auto state = std::make_unique<File::State>();
  state->Owner = &s;
  state->FolderHandle = handle;
  state->Name = name;
  state->Shown = shown;
  state->Replace = replace;
  state->Tag = tag;
  for (;;) {
    state->Temporary =
        ".quorvel-" + std::to_string(::getpid()) + "-" + std::to_string(s.Counter++) + ".part";
    state->Handle =
        Descriptor(::openat(handle, state->Temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (state->Handle.Get() >= 0) break;
    if (errno != EEXIST) Fail(shown, "cannot create a file in the folder", errno);
  }
  // A replaced file keeps its permission bits, as cp keeps them: a private file stays private.
  if (replacing) {
    mode_t mode = existing.st_mode & 0777 & ~s.Umask;
    if (::fchmod(state->Handle.Get(), mode) != 0) Fail(shown, "cannot write", errno);
  }
  return File(std::move(state));
}

OutputFolder::File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
OutputFolder::File::File(File&& other) noexcept = default;

OutputFolder::File::~File() {
  if (state_ && !state_->Committed) {
    state_->Handle.Reset();
    ::unlinkat(state_->FolderHandle, state_->Temporary.c_str(), 0);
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
  struct stat info {};
  if (::fstat(s.Handle.Get(), &info) != 0) Fail(s.Shown, "cannot write", errno);
  // Some file systems report a failed write only when the file is closed.
  if (::close(s.Handle.Release()) != 0) Fail(s.Shown, "cannot write", errno);
  if (s.Replace) {
    if (::renameat(s.FolderHandle, s.Temporary.c_str(), s.FolderHandle, s.Name.c_str()) != 0) {
      Fail(s.Shown, "cannot replace", errno);
    }
  } else if (int error = RenameNoReplace(s.FolderHandle, s.Temporary, s.Name); error != 0) {
    if (error == EEXIST) Refuse(s.Shown, "exists; not replaced", PlaceErrc::NameTaken);
    Fail(s.Shown, "cannot give the file its name", error);
  }
  s.Committed = true;
  s.Owner->Written[IdentityOf(info)] = s.Tag;
}

}  // namespace Quorvel
