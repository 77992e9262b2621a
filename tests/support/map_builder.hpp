#ifndef QUORVEL_TESTS_SUPPORT_MAP_BUILDER_HPP_
#define QUORVEL_TESTS_SUPPORT_MAP_BUILDER_HPP_

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel {
namespace testing {

using Bytes = std::vector<std::uint8_t>;

// Writes `value` little-endian at `offset`, growing `bytes` when needed.
void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value);
// Writes raw bytes at `offset`, growing `bytes` when needed.
void PutBytes(Bytes& bytes, std::size_t offset, const std::string& raw);

struct TagEntry {
  std::string Class;  // four ASCII characters, in reading order ("bitm")
  std::int32_t Identifier;
  std::int32_t Size;
  std::string Name;  // UTF-8; empty for an absent name
};

// The values a built map holds, for tests to compare with what the library reads.
struct BuiltMap {
  Bytes FileBytes;        // the file up to the meta region, which is never read
  std::int64_t FileSize;  // the whole file, meta region included
  std::int32_t IndexOffset;
  std::int32_t MetaStart;
  std::int32_t TagsOffset;
  std::int32_t FileTableOffset;
  std::int32_t PrimaryMagic;
  std::int32_t SecondaryMagic;
  std::vector<std::int32_t> TagOffsets;  // the stored offset of each tag
};

// Builds the bytes of a well-formed map: a 2048-byte header, the index header at IndexOffset,
// the tag entries right after it, the name table after them, and a meta region last that
// holds each tag's data (zeros). Damaged maps are made by patching or cutting the result.
class MapBuilder {
 public:
  MapBuilder& AddTag(TagEntry tag);
  MapBuilder& SetIndexOffset(std::int32_t indexOffset);
  MapBuilder& SetPrimaryMagic(std::int32_t primaryMagic);
  MapBuilder& SetSecondaryMagic(std::int32_t secondaryMagic);
  // Bytes of meta region beyond the tags' own data.
  MapBuilder& SetExtraMetaBytes(std::int64_t bytes);

  BuiltMap Build() const;

 private:
  std::vector<TagEntry> tags_;
  std::int32_t indexOffset_ = 2048;
  std::int32_t primaryMagic_ = 0x40440000;
  std::int32_t secondaryMagic_ = 0x40400000;
  std::int64_t extraMetaBytes_ = 0;
};

// Writes `map` to `path`, the meta region as a hole (a sparse file) unless `withMeta` is false.
void WriteMapFile(const std::string& path, const BuiltMap& map, bool withMeta = true);
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// A map shaped like a real one: `tagCount` tags over about 40 class codes, names of 20 to 60
// ASCII characters shaped like paths, and a meta region of `metaBytes`. The same arguments
// always give the same map.
MapBuilder SyntheticMap(std::size_t tagCount, std::int64_t metaBytes);

// The sample map the demo shows: seven tags of the usual classes, one with no name, one with
// a name that is not ASCII.
MapBuilder SampleMap();

// A small consistent map for the checks: five tags, one of them without data or name, one
// whose name starts with a well-formed U+FFFD.
MapBuilder ConsistentMap();

}  // namespace testing
}  // namespace Quorvel

#endif  // QUORVEL_TESTS_SUPPORT_MAP_BUILDER_HPP_
