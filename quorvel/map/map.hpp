#ifndef QUORVEL_MAP_MAP_HPP_
#define QUORVEL_MAP_MAP_HPP_

#include <cstdint>
#include <string>

#include "quorvel/export.hpp"
#include "quorvel/io/binary_reader.hpp"
#include "quorvel/io/file_stream.hpp"
#include "quorvel/map/map_header_info.hpp"
#include "quorvel/map/map_index_header_info.hpp"
#include "quorvel/map/map_object_info.hpp"

namespace Quorvel {

/// A map file's table of contents: its header, index header, the two magic values and the tag
/// table, read in full by the constructor. A finished Map is plain data and refers to no file.
///
/// Every constructor throws a Quorvel::Error (OpenError, OutOfRangeError, EndOfStreamError,
/// ArrayCreationError, NotSeekableError, ReadError) and then no Map results. The file is
/// closed when the constructor is left, whether it returns or throws.
///
/// A finished Map may be read by any number of threads at once; one that is changed must not be
/// read meanwhile.
class QUORVEL_API Map {
 public:
  /// Opens `filePath` for reading and writing, creating an empty file when there is none (the
  /// empty file then fails with EndOfStreamError). Nothing is ever written to the file.
  explicit Map(const std::string& filePath);
  /// Opens `filePath` as asked: FileMode::Open with FileAccess::Read reads a map without
  /// creating a file or asking for write access.
  Map(const std::string& filePath, FileMode mode, FileAccess access);
  /// Reads through a reader the host set up (over a MemoryStream, say); `filePath` is only
  /// stored.
  Map(const std::string& filePath, BinaryReader& br);
  /// The same, recording in `trace` where the tag table's entries and names were found.
  Map(const std::string& filePath, BinaryReader& br, TableTrace& trace);

  /// The path given to the constructor, as given.
  std::string FilePath;
  /// How locations stored in the index region differ from file offsets: ConstantMagic -
  /// (IndexOffset + 32), with 32-bit wrap-around.
  std::int32_t PrimaryMagic;
  /// How the tags' stored offsets differ from file offsets: the first tag's stored Offset minus
  /// IndexOffset + MetaStart, with 32-bit wrap-around.
  std::int32_t SecondaryMagic;
  /// The header.
  MapHeaderInfo Header;
  /// The index header.
  MapIndexHeaderInfo Index;
  /// The tag table.
  MapObjectInfo Objects;
};

}  // namespace Quorvel

#endif  // QUORVEL_MAP_MAP_HPP_
