#include "quorvel/map/map.hpp"

namespace Quorvel {

namespace {

// The stream and reader a path-opened Map reads through. A temporary of the delegating
// constructor's initializer, it lives exactly as long as the reading, and its destructor
// closes the file however the reading ends.
class OpenedFile {
 public:
  OpenedFile(const std::string& path, FileMode mode, FileAccess access)
      : stream_(path, mode, access), reader_(stream_) {}
  BinaryReader& Reader() noexcept { return reader_; }

 private:
  FileStream stream_;
  BinaryReader reader_;
};

}  // namespace

Map::Map(const std::string& filePath)
    : Map(filePath, FileMode::OpenOrCreate, FileAccess::ReadWrite) {}

Map::Map(const std::string& filePath, FileMode mode, FileAccess access)
    : Map(filePath, OpenedFile(filePath, mode, access).Reader()) {}

// Members are built in declaration order, each record from the values of the ones before.
Map::Map(const std::string& filePath, BinaryReader& br)
    : FilePath(filePath),
      PrimaryMagic(0),
      SecondaryMagic(0),
      Header(br),
      Index(br, PrimaryMagic, SecondaryMagic, Header.IndexOffset, Header.MetaStart),
      Objects(br, Index.TagsOffset, Index.MetaCount, SecondaryMagic, Header.FileTableOffset) {}

Map::Map(const std::string& filePath, BinaryReader& br, TableTrace& trace)
    : FilePath(filePath),
      PrimaryMagic(0),
      SecondaryMagic(0),
      Header(br),
      Index(br, PrimaryMagic, SecondaryMagic, Header.IndexOffset, Header.MetaStart),
      Objects(br, Index.TagsOffset, Index.MetaCount, SecondaryMagic, Header.FileTableOffset,
              trace) {}

}  // namespace Quorvel
