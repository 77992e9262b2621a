#ifndef QUORVEL_EXTRACT_EXTRACT_PATHS_HPP_
#define QUORVEL_EXTRACT_EXTRACT_PATHS_HPP_

/// \file
/// \brief ExtractPaths: where each tag of a map is extracted to.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

class MapFile;

namespace internal {

// Elements in blocks of a fixed count: growing never moves those already there, so a tree of
// millions of folders never needs room for twice as many while it grows.
template <typename T>
class Blocks {
 public:
  const T& operator[](std::size_t i) const { return blocks_[i >> kBits][i & kMask]; }
  T& operator[](std::size_t i) { return blocks_[i >> kBits][i & kMask]; }
  std::size_t size() const noexcept { return size_; }
  void push_back(T&& value) {
    if ((size_ & kMask) == 0) blocks_.emplace_back();
    blocks_.back().push_back(std::move(value));
    ++size_;
  }

 private:
  static constexpr std::size_t kBits = 16;
  static constexpr std::size_t kMask = (std::size_t{1} << kBits) - 1;
  std::vector<std::vector<T>> blocks_;
  std::size_t size_ = 0;
};

// Short texts kept in chunks that never move, so that a view of one stays valid while the
// store lives (moving the store too): a million file names cost no allocation each. Chunks
// grow from small, so that a store holding a few names costs little.
class TextChunks {
 public:
  std::string_view Add(std::string_view text) {
    if (text.size() > left_) {
      std::size_t size = std::max(next_, text.size());
      chunks_.push_back(std::make_unique<char[]>(size));
      at_ = chunks_.back().get();
      left_ = size;
      next_ = std::min<std::size_t>(next_ * 2, std::size_t{1} << 16);
    }
    if (text.empty()) return {};
    std::copy(text.begin(), text.end(), at_);
    std::string_view kept(at_, text.size());
    at_ += text.size();
    left_ -= text.size();
    return kept;
  }
  // Takes `other`'s chunks: the views into them stay valid.
  void Take(TextChunks& other) {
    for (auto& chunk : other.chunks_) chunks_.push_back(std::move(chunk));
    other.chunks_.clear();
    other.at_ = nullptr;
    other.left_ = 0;
  }

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* at_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_ = 1024;
};

// One tag's place as kept: 16 bytes a tag, for maps of millions.
struct PlacedTag {
  const char* File = nullptr;  // null: no place (refused, or not placed yet)
  std::uint32_t Folder = 0;
  std::uint32_t Length = 0;  // of File; with no File, the refused depth
};

}  // namespace internal

/// The most folders a file is put below. A tag whose name asks for more gets no place (see
/// ExtractPath::RefusedDepth), and none of its folders is made, in memory or on disk.
inline constexpr std::size_t kMaxFolderDepth = 4096;

/// Where one tag goes: a folder of its ExtractPaths and a file name in it.
struct ExtractPath {
  /// The folder it goes in (see ExtractPaths::FolderAt); 0 is the output folder.
  std::uint32_t Folder = 0;
  /// 0, or the number of folders the tag's name asks for when that is more than
  /// kMaxFolderDepth: the tag is refused, Folder is 0 and File empty. (A name is shorter
  /// than 4 GiB, and asks for fewer folders than it has bytes.)
  std::uint32_t RefusedDepth = 0;
  /// The file's name in that folder; empty for a refused tag. Valid while the ExtractPaths
  /// it came from lives.
  std::string_view File;
};

/// Where each tag of a map is extracted to: folders and a file name under the output folder,
/// the same on every platform. Names are untrusted, so the rule leaves nothing that climbs out,
/// is absolute, or cannot be a file name on Windows or Linux:
///   - the name's components (split on the backslash and `/`) are folders and the last one
///     the file, with `.CLASS` after it (the class code less trailing spaces; none when
///     nothing is left); empty, `.` and `..` components are dropped; a tag with no component
///     left, or no name, goes to `_unnamed/N.CLASS`;
///   - control characters, `< > : | ? * /`, the double quote, the backslash, the percent
///     sign and NUL are written as a percent sign and two hex digits, and so is a trailing dot
///     or space of a component (of the file name: of the part before `.CLASS`);
///     a component whose part before its first dot is a name Windows reserves (CON, NUL,
///     COM1, ..., in any case) gets a leading `_`; the class code is written by the same rules;
///   - a component longer than 255 bytes is cut on a character boundary so that it fits;
///   - folder names match whatever the case of their letters (Unicode simple case folding, so
///     "É" is "é" as NTFS has it), the first spelling kept;
///   - a file that would take a path an earlier tag took (whatever the case) gets `~N` (its
///     number) before its extension, and a component that clashes with an earlier file or
///     folder (a file where a folder is needed, or the other way round) gets `~N` itself;
///   - a name more than kMaxFolderDepth folders deep is refused: it takes no name, and its
///     folders are never made (ExtractPath::RefusedDepth).
/// Paths are given out over the whole table in table order, so a tag always gets the same path
/// whichever tags are extracted, and whatever the number of threads.
///
/// Folders are held once, as a tree: tags in one folder, or below one deep prefix, share it.
/// Making them costs time and memory in proportion to the names' bytes, whatever the names:
/// lookups are by a hash keyed afresh each run, which no names chosen in advance can crowd.
///
/// Threads: a finished ExtractPaths is not changed by any member, and may be read from any
/// number of threads at once.
class QUORVEL_API ExtractPaths {
 public:
  /// One folder of the tree.
  struct FolderEntry {
    /// 0 for a folder right in the output folder (and for the root itself).
    std::uint32_t Parent;
    /// 0 for the root, 1 for a folder right in the output folder.
    std::uint32_t Depth;
    /// Its name in its parent; empty for the root. Valid while the ExtractPaths lives.
    std::string_view Name;
  };

  /// The places of every tag of `file`, recording its identity and tag count so that
  /// ExtractTags() can tell another map's places. Starts up to `threads` - 1 threads of its
  /// own for a big map (1: none); when the system cannot start one, the work goes on with the
  /// threads it has, down to the calling thread alone, with the same result.
  /// Throws std::bad_alloc when memory runs out.
  explicit ExtractPaths(const MapFile& file, std::size_t threads = 1);
  /// The same for a table read otherwise: only its tag count is recorded. Threads and
  /// failures as above.
  explicit ExtractPaths(const MapObjectInfo& objects, std::size_t threads = 1);

  /// The number of tags.
  std::size_t size() const noexcept { return paths_.size(); }
  /// Tag `tag`'s place; `tag` must be less than size() (unchecked). Made afresh each call;
  /// its File is valid while this ExtractPaths lives.
  ExtractPath operator[](std::size_t tag) const {
    const internal::PlacedTag& placed = paths_[tag];
    if (!placed.File) return {placed.Folder, placed.Length, {}};
    return {placed.Folder, 0, std::string_view(placed.File, placed.Length)};
  }
  /// Folder `folder`; `folder` must be less than FolderCount() (unchecked).
  const FolderEntry& FolderAt(std::size_t folder) const { return folders_[folder]; }
  /// Folders in all, the output folder (0) among them; a folder's parent has a lower number.
  std::size_t FolderCount() const noexcept { return folders_.size(); }
  /// The names of the folders from the output folder down to `folder` (unchecked).
  std::vector<std::string> Components(std::size_t folder) const;
  /// Tag `tag`'s folders and file joined with '/' (unchecked); empty for a refused tag.
  std::string Joined(std::size_t tag) const;
  /// The Identity() of the MapFile these places were made for; 0 when made from a table.
  std::uint64_t MapIdentity() const noexcept { return identity_; }

 private:
  internal::Blocks<FolderEntry> folders_;
  std::vector<internal::PlacedTag> paths_;
  internal::TextChunks files_;  // the bytes of every ExtractPath::File and FolderEntry::Name
  std::uint64_t identity_ = 0;
};

}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_EXTRACT_PATHS_HPP_
