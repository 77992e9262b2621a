// Windows: paths are absolute with the \\?\ prefix (no length limit, no reinterpretation of
// names). Each folder below the output folder is opened with FILE_FLAG_OPEN_REPARSE_POINT and
// refused when it is a reparse point (a symbolic link or a junction); the handles of the
// folders in use stay open without delete sharing, so none can be swapped for a link while
// files are written into it. Files are created with CREATE_NEW under a temporary name and moved
// into place with MoveFileExW, which replaces only when asked to (a link replaced, never
// written through).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "quorvel/extract/internal/folder_depth.hpp"
#include "quorvel/extract/output_folder.hpp"
#include "quorvel/io/wide_path.hpp"

namespace Quorvel {

namespace {

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// The system refused: its reason follows the message.
[[noreturn]] void Fail(const std::string& path, const std::string& what, std::error_code error) {
  throw PlaceError(path + ": " + what + (error ? ": " + error.message() : ""), path, error);
}

// The library's own rule refused.
[[noreturn]] void Refuse(const std::string& path, const std::string& what, PlaceErrc why) {
  throw PlaceError(path + ": " + what, path, why);
}

// A path whose bytes are not UTF-8 has no Windows name: it names nothing that can be opened.
std::wstring Wide(const std::string& utf8) { return WidePath(utf8).value_or(L"?"); }

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  ~Handle() { Reset(); }
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset() {
    if (Valid()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// The entry itself, never what a reparse point at it names.
Handle OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
  return Handle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

DWORD Attributes(const Handle& handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle.Get(), &info) ? info.dwFileAttributes
                                                           : INVALID_FILE_ATTRIBUTES;
}

// A file's identity: its volume's serial number and its file index.
using Identity = std::pair<DWORD, std::uint64_t>;

std::optional<Identity> IdentityOf(const Handle& handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.Get(), &info)) return std::nullopt;
  return Identity{info.dwVolumeSerialNumber,
                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

struct OutputFolder::State {
  std::string Path;
  Handle RootHeld;                          // DIR itself, held without delete sharing
  std::map<Identity, std::size_t> Written;  // every file committed, and its tag
  std::wstring Root;                        // \\?\ and the absolute path
  std::vector<std::string> CachedFolders;   // the folders of the last file, held open
  std::vector<Handle> Held;
  std::wstring Cached;
  unsigned long Counter = 0;
};

struct OutputFolder::File::State {
  OutputFolder::State* Owner;  // which outlives its files
  std::size_t Tag;
  Handle File;
  std::wstring Temporary;
  std::wstring Final;
  std::string Shown;
  bool Replace;
  std::uint64_t Size = 0;
  bool Committed = false;
};

OutputFolder::OutputFolder(const std::string& path) : state_(std::make_unique<State>()) {
  state_->Path = path;
  std::error_code error;
  std::filesystem::path folder = std::filesystem::u8path(path);
  std::filesystem::create_directories(folder, error);
  if (error) Fail(path, "cannot make the folder", error);
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) Fail(path, "cannot open the folder", error);
  std::wstring root = absolute.make_preferred().wstring();
  while (root.size() > 3 && root.back() == L'\\') root.pop_back();
  state_->Root = root.compare(0, 4, L"\\\\?\\") == 0 ? root : L"\\\\?\\" + root;
  // Held for the whole run without delete sharing: DIR cannot be moved away and replaced by a
  // link while files are written into it.
  state_->RootHeld =
      OpenEntry(state_->Root, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!state_->RootHeld.Valid()) Fail(path, "cannot open the folder", LastError());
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
  const std::vector<std::string> folders = paths.Components(folder);
  std::string shown = s.Path;
  for (const std::string& component : folders) shown += "/" + component;
  if (folders != s.CachedFolders || s.Cached.empty()) {
    s.Held.clear();
    s.CachedFolders.clear();
    s.Cached.clear();
    std::wstring current = s.Root;
    std::string walked = s.Path;
    for (const std::string& component : folders) {
      current += L"\\" + Wide(component);
      walked += "/" + component;
      if (!::CreateDirectoryW(current.c_str(), nullptr) &&
          ::GetLastError() != ERROR_ALREADY_EXISTS) {
        Fail(walked, "cannot make the folder", LastError());
      }
      Handle held = OpenEntry(current, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
      if (!held.Valid()) Fail(walked, "cannot open the folder", LastError());
      DWORD attributes = Attributes(held);
      // Asked of the path too, now that the entry is held and cannot be swapped: Wine opens
      // a Unix symbolic link as its target even with FILE_FLAG_OPEN_REPARSE_POINT, and only
      // the path's attributes tell it is one.
      DWORD atPath = ::GetFileAttributesW(current.c_str());
      bool link =
          (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) ||
          (atPath != INVALID_FILE_ATTRIBUTES && (atPath & FILE_ATTRIBUTE_REPARSE_POINT));
      if (link) Refuse(walked, "is a symbolic link; not followed", PlaceErrc::LinkInTheWay);
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Refuse(walked, "is not a folder", PlaceErrc::NotAFolder);
      }
      s.Held.push_back(std::move(held));
    }
    s.Cached = current;
    s.CachedFolders = folders;
  }
  shown += "/" + name;
  std::wstring final = s.Cached + L"\\" + Wide(name);

  DWORD existing = ::GetFileAttributesW(final.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES) {
    bool link = existing & FILE_ATTRIBUTE_REPARSE_POINT;
    if ((existing & FILE_ATTRIBUTE_DIRECTORY) && !link)
      Refuse(shown, "is a folder; not replaced", PlaceErrc::IsAFolder);
    if (!replace) Refuse(shown, "exists; not replaced", PlaceErrc::NameTaken);
    Handle there = OpenEntry(final, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (std::optional<Identity> id = IdentityOf(there)) {
      auto earlier = s.Written.find(*id);
      if (earlier != s.Written.end()) {
        Refuse(shown, "would replace tag " + std::to_string(earlier->second) + "'s file",
               PlaceErrc::WrittenThisRun);
      }
    }
  }

  auto state = std::make_unique<File::State>();
  state->Owner = &s;
  state->Tag = tag;
  state->Final = final;
  state->Shown = shown;
  state->Replace = replace;
  for (;;) {
    state->Temporary = s.Cached + L"\\.quorvel-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                       std::to_wstring(s.Counter++) + L".part";
    state->File = Handle(::CreateFileW(state->Temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (state->File.Valid()) break;
    if (::GetLastError() != ERROR_FILE_EXISTS) {
      Fail(shown, "cannot create a file in the folder", LastError());
    }
  }
  return File(std::move(state));
}

OutputFolder::File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
OutputFolder::File::File(File&& other) noexcept = default;

OutputFolder::File::~File() {
  if (state_ && !state_->Committed) {
    state_->File.Reset();
    ::DeleteFileW(state_->Temporary.c_str());
  }
}

void OutputFolder::File::Write(const char* bytes, std::size_t count) {
  while (count > 0) {
    DWORD n = 0;
    DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!::WriteFile(state_->File.Get(), bytes, ask, &n, nullptr)) {
      Fail(state_->Shown, "cannot write", LastError());
    }
    bytes += n;
    count -= n;
    state_->Size += n;
  }
}

void OutputFolder::File::Skip(std::size_t count) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(count);
  if (!::SetFilePointerEx(state_->File.Get(), distance, nullptr, FILE_CURRENT)) {
    Fail(state_->Shown, "cannot write", LastError());
  }
  state_->Size += count;
}

void OutputFolder::File::Commit() {
  State& s = *state_;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(s.Size);
  if (!::SetFilePointerEx(s.File.Get(), end, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(s.File.Get())) {
    Fail(s.Shown, "cannot write", LastError());
  }
  std::optional<Identity> id = IdentityOf(s.File);
  if (!::CloseHandle(s.File.Release())) Fail(s.Shown, "cannot write", LastError());
  DWORD flags = s.Replace ? MOVEFILE_REPLACE_EXISTING : 0;
  if (!::MoveFileExW(s.Temporary.c_str(), s.Final.c_str(), flags)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      Refuse(s.Shown, "exists; not replaced", PlaceErrc::NameTaken);
    }
    Fail(s.Shown, s.Replace ? "cannot replace" : "cannot give the file its name", LastError());
  }
  s.Committed = true;
  if (id) s.Owner->Written[*id] = s.Tag;
}

}  // namespace Quorvel
