#ifndef QUORVEL_DATA_MAP_FILE_HPP_
#define QUORVEL_DATA_MAP_FILE_HPP_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quorvel/export.hpp"
#include "quorvel/io/stream.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

namespace internal {
struct MapFileAccess;
}  // namespace internal

/// A map opened once, read-only, for both its table of contents and its tags' data: the
/// table is read through the open file that then serves the data, so nothing opens the path
/// a second time.
///
/// Before data is read, the file is checked to be the one the table was read from (the same
/// file at the path, of the same size and modification time); if it is not, MapChangedError
/// is thrown and nothing is read.
///
/// Threads: every member is const and may be called from any number of threads at once on
/// one MapFile; positioned reads share no window or position. A Stream from OpenStream()
/// belongs to one thread at a time. Moving a MapFile is not safe while another thread uses it.
class QUORVEL_API MapFile {
 public:
  /// Opens `path` read-only (nothing is created or written) and reads its table.
  /// Throws what Map's constructor throws (OpenError, EndOfStreamError, OutOfRangeError,
  /// ArrayCreationError, NotSeekableError, ReadError).
  explicit MapFile(const std::string& path);

  /// Reads a map held in memory in place, with no copy: the `size` bytes at `data` must
  /// outlive the MapFile and every stream it opens. `name` stands for the path in messages.
  /// Throws what Map's constructor throws.
  static MapFile FromBytes(const std::uint8_t* data, std::size_t size, std::string name);

  /// Moves take the open file, the table and the identity; Contents() references stay valid.
  /// A moved-from MapFile may only be destroyed or assigned to.
  MapFile(MapFile&& other) noexcept;
  /// Closes this MapFile's file and takes `other`'s.
  MapFile& operator=(MapFile&& other) noexcept;
  MapFile(const MapFile&) = delete;
  MapFile& operator=(const MapFile&) = delete;
  /// Closes the file.
  ~MapFile();

  /// The table of contents, read when the MapFile was opened.
  const Map& Contents() const noexcept;
  /// The path opened, or the name FromBytes() was given.
  const std::string& Path() const noexcept;
  /// The file's length in bytes when the table was read.
  std::int64_t Length() const noexcept;
  /// A number unique to this opened MapFile within the process, never 0; it moves with the
  /// MapFile. Results made from a MapFile record it, to tell another map's results.
  std::uint64_t Identity() const noexcept;
  /// The number of tags in the table.
  std::size_t TagCount() const noexcept;

  /// Copies exactly `count` bytes from `offset` into `destination`.
  /// Throws MapChangedError when the file changed since its table was read (see
  /// CheckUnchanged()), OutOfRangeError for a negative offset, EndOfStreamError when the file
  /// ends first, ReadError when the system fails the read.
  void ReadAt(std::int64_t offset, std::uint8_t* destination, std::size_t count) const;

  /// Throws MapChangedError, naming the path and what changed, when the path no longer names
  /// the file that was opened (replaced, say by a rename, or removed) or when the file's size
  /// or modification time is not what it was when the table was read. A map read from bytes
  /// never changes. Throws ReadError when the system cannot tell.
  void CheckUnchanged() const;

  /// A stream of its own over the same bytes (the same open file, read at positions), for one
  /// thread's sequential reading through a BinaryReader; each call gives a new one. It may
  /// outlive the MapFile when the map was opened from a path. Its reads do not check for
  /// change: call CheckUnchanged() first.
  std::unique_ptr<Stream> OpenStream() const;

 private:
  struct Source;
  explicit MapFile(std::unique_ptr<Source> source);
  friend struct internal::MapFileAccess;

  std::unique_ptr<Source> source_;
};

}  // namespace Quorvel

#endif  // QUORVEL_DATA_MAP_FILE_HPP_
