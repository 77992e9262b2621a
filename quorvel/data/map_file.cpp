#include "quorvel/data/map_file.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "quorvel/data/internal/map_file_access.hpp"
#include "quorvel/error.hpp"
#include "quorvel/io/binary_reader.hpp"
#include "quorvel/io/file_stream.hpp"
#include "quorvel/io/internal/change_watch.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

struct MapFile::Source {
  std::string Path;
  // From a path: the file, shared with the streams OpenStream() gives, and its state when the
  // table was read. From bytes: Data and Length only.
  std::shared_ptr<FileStream> File;
  internal::ChangeWatch Watch;
  FileState State;
  const std::uint8_t* Data = nullptr;
  std::int64_t Length = 0;
  std::uint64_t Identity = 0;
  std::optional<Map> Contents;
};

namespace {

std::uint64_t NextIdentity() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Room for a table of contents in a few hundred reads, as a FileStream has.
constexpr std::size_t kStreamBufferBytes = std::size_t{128} * 1024;

// A stream of one thread's own over a file others read at once: its window is its own, and
// the file is only ever read at positions.
class SharedFileStream final : public Stream {
 public:
  explicit SharedFileStream(std::shared_ptr<const FileStream> file)
      : Stream(file->Path(), true), file_(std::move(file)), buffer_(kStreamBufferBytes) {}

  std::int64_t Length() override { return file_->State().Size; }

 protected:
  Window Load(std::int64_t offset) override {
    std::size_t filled = file_->ReadShared(offset, buffer_.data(), buffer_.size());
    return {buffer_.data(), offset, filled, filled < buffer_.size()};
  }
  std::size_t ReadDirect(std::int64_t offset, std::uint8_t* destination,
                         std::size_t count) override {
    return file_->ReadShared(offset, destination, count);
  }

 private:
  std::shared_ptr<const FileStream> file_;
  std::vector<std::uint8_t> buffer_;
};

std::string Located(const std::string& path, const std::string& what) {
  return path.empty() ? what : VisibleText(path) + ": " + what;
}

[[noreturn]] void ThrowChanged(const std::string& path, const std::string& what) {
  throw MapChangedError(
      Located(path, "the map changed since its table was read: " + what + "; nothing was read"),
      path);
}

}  // namespace

MapFile::MapFile(std::unique_ptr<Source> source) : source_(std::move(source)) {}

MapFile::MapFile(const std::string& path) : source_(std::make_unique<Source>()) {
  Source& source = *source_;
  source.Path = path;
  source.File = std::make_shared<FileStream>(path, FileMode::Open, FileAccess::Read);
  source.Watch = internal::ChangeWatch(path);
  // The state before the reading: a change during it is then noticed at the first data read.
  source.State = source.File->State();
  source.Length = source.State.Size;
  BinaryReader br(*source.File);
  source.Contents.emplace(path, br);
  source.Identity = NextIdentity();
}

MapFile MapFile::FromBytes(const std::uint8_t* data, std::size_t size, std::string name) {
  auto source = std::make_unique<Source>();
  source->Path = std::move(name);
  source->Data = data;
  source->Length = static_cast<std::int64_t>(size);
  MemoryViewStream stream(data, size, source->Path);
  BinaryReader br(stream);
  source->Contents.emplace(source->Path, br);
  source->Identity = NextIdentity();
  return MapFile(std::move(source));
}

MapFile::MapFile(MapFile&& other) noexcept = default;
MapFile& MapFile::operator=(MapFile&& other) noexcept = default;
MapFile::~MapFile() = default;

const Map& MapFile::Contents() const noexcept { return *source_->Contents; }
const std::string& MapFile::Path() const noexcept { return source_->Path; }
std::int64_t MapFile::Length() const noexcept { return source_->Length; }
std::uint64_t MapFile::Identity() const noexcept { return source_->Identity; }
std::size_t MapFile::TagCount() const noexcept { return source_->Contents->Objects.Size.size(); }

void MapFile::CheckUnchanged() const {
  const Source& source = *source_;
  if (!source.File) return;
#ifdef _WIN32
  // No one may replace or remove a file while it is open without delete sharing, as ours is:
  // the open file's own state tells, with no open of the path each time.
  std::optional<FileState> now = source.File->State();
#else
  // The path's state is the open file's own when it still names that file: one call tells a
  // replaced file and a changed one.
  std::error_code reason;
  std::optional<FileState> now = FileStream::StateAt(source.Path, reason);
  if (!now) ThrowChanged(source.Path, "the path names no file now (" + reason.message() + ")");
#endif
  const FileState& then = source.State;
  if (now->Volume != then.Volume || now->FileId != then.FileId) {
    ThrowChanged(source.Path, "another file is at its path now");
  }
  if (now->Size != then.Size) {
    ThrowChanged(source.Path, "its size is " + std::to_string(now->Size) + " bytes now, not " +
                                  std::to_string(then.Size));
  }
  // A program that rewrites a file and then puts its modification time back still changes
  // its status time.
  if (now->Modified != then.Modified || now->StatusChanged != then.StatusChanged ||
      source.Watch.WrittenSince()) {
    ThrowChanged(source.Path, "it was modified");
  }
}

void MapFile::ReadAt(std::int64_t offset, std::uint8_t* destination, std::size_t count) const {
  CheckUnchanged();
  internal::MapFileAccess::ReadUnchecked(*this, offset, destination, count);
}

std::unique_ptr<Stream> MapFile::OpenStream() const {
  const Source& source = *source_;
  if (source.File) return std::make_unique<SharedFileStream>(source.File);
  return std::make_unique<MemoryViewStream>(source.Data, static_cast<std::size_t>(source.Length),
                                            source.Path);
}

namespace internal {

void MapFileAccess::ReadUnchecked(const MapFile& file, std::int64_t offset,
                                  std::uint8_t* destination, std::size_t count) {
  const MapFile::Source& source = *file.source_;
  if (offset < 0) {
    throw OutOfRangeError(Located(source.Path, "cannot read at offset " + std::to_string(offset) +
                                                   ": the offset is negative"),
                          source.Path, offset);
  }
  std::size_t got = 0;
  if (source.File) {
    got = source.File->ReadShared(offset, destination, count);
  } else if (offset < source.Length) {
    got = std::min<std::size_t>(count, static_cast<std::size_t>(source.Length - offset));
    if (got > 0) std::memcpy(destination, source.Data + offset, got);
  }
  if (got < count) {
    throw EndOfStreamError(
        Located(source.Path, "end of stream reading " + std::to_string(count) +
                                 " bytes at offset " + std::to_string(offset) + " (the " +
                                 (source.File ? "file" : "map") + " is " +
                                 std::to_string(source.Length) + " bytes)"),
        source.Path, offset + static_cast<std::int64_t>(got));
  }
}

}  // namespace internal

}  // namespace Quorvel
