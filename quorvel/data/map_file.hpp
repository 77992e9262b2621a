#ifndef QUORVEL_DATA_MAP_FILE_HPP_
#define QUORVEL_DATA_MAP_FILE_HPP_

#include <string>

#include "quorvel/io/file_stream.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

// A map file opened once, read-only, for both its table of contents and its tags' data: the
// table is read through the stream that then serves the data, so a file swapped for another
// between the two cannot go unnoticed (and nothing opens the path a second time).
//
// Throws what Map and FileStream throw.
class MapFile {
 public:
  explicit MapFile(const std::string& path);
  MapFile(const MapFile&) = delete;
  MapFile& operator=(const MapFile&) = delete;

  const Map& Contents() const noexcept { return map_; }
  // The file's bytes, for ReadTagData().
  Stream& Bytes() noexcept { return stream_; }

 private:
  FileStream stream_;
  Map map_;
};

}  // namespace Quorvel

#endif  // QUORVEL_DATA_MAP_FILE_HPP_
