#include "quorvel/data/map_file.hpp"

namespace Quorvel {

namespace {

Map ReadThrough(Stream& stream, const std::string& path) {
  BinaryReader br(stream);
  return Map(path, br);
}

}  // namespace

MapFile::MapFile(const std::string& path)
    : stream_(path, FileMode::Open, FileAccess::Read), map_(ReadThrough(stream_, path)) {}

}  // namespace Quorvel
