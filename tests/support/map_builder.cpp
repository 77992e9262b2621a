/*
 * Lays out small binary map files in memory for the tests, and writes and reads files on disk. A
 * MapBuilder gathers tags and settings through chained calls; Build then works out the offsets and
 * sizes and puts the header, index, entries and names into one buffer through PutInt32 and
 * PutBytes. Build leaves the builder unchanged, so it can be called again after further settings.
 * The ready-made maps at the end are returned as builders, which lets a caller adjust them first.
 * The meta region is only counted in the buffer's numbers; WriteMapFile gives it room on disk.
 */
#include "tests/support/map_builder.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Quorvel {
namespace testing {

namespace {

constexpr std::size_t kHeaderBytes = 2048;
constexpr std::int32_t kIndexHeaderBytes = 32;
constexpr std::int32_t kEntryBytes = 16;

// Keeps the low 32 bits, so a value past the signed range turns negative where a range check would
// refuse it: 0xE1740000 becomes -512491520.
std::int32_t Wrap(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The first character goes into the highest byte. PutInt32 stores the lowest byte first, so the
// text ends up reversed in the file. `text` must have at least four characters; the casts to
// uint8_t keep a byte above 0x7F from spreading its sign over the others.
std::int32_t FourCC(const char* text) {
  return Wrap(static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
              static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
              static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
              static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])));
}

}  // namespace

// Overwrites what is there and never shrinks the buffer; a gap left by growing is filled with
// zeros.
void PutBytes(Bytes& bytes, std::size_t offset, const std::string& raw) {
  if (bytes.size() < offset + raw.size()) bytes.resize(offset + raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(raw[i]);
}

// The shifts work on the unsigned bits, so negative values are stored as their two's complement.
// 0x12345678 becomes the bytes 78 56 34 12.
void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  std::string raw(4, '\0');
  for (int i = 0; i < 4; ++i)
    raw[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  PutBytes(bytes, offset, raw);
}

// Build copies the code into a four-byte field of the entry, so the length is checked here, before
// the tag is stored.
MapBuilder& MapBuilder::AddTag(TagEntry tag) {
  if (tag.Class.size() != 4) throw std::invalid_argument("a class code has four characters");
  tags_.push_back(std::move(tag));
  return *this;
}

// Build places the index, entries, names and meta region from this offset on, so a value below
// 2048 would put the index over the header.
MapBuilder& MapBuilder::SetIndexOffset(std::int32_t indexOffset) {
  indexOffset_ = indexOffset;
  return *this;
}

MapBuilder& MapBuilder::SetPrimaryMagic(std::int32_t primaryMagic) {
  primaryMagic_ = primaryMagic;
  return *this;
}

MapBuilder& MapBuilder::SetSecondaryMagic(std::int32_t secondaryMagic) {
  secondaryMagic_ = secondaryMagic;
  return *this;
}

MapBuilder& MapBuilder::SetExtraMetaBytes(std::int64_t bytes) {
  extraMetaBytes_ = bytes;
  return *this;
}

BuiltMap MapBuilder::Build() const {
  BuiltMap map{};
  map.IndexOffset = indexOffset_;
  map.PrimaryMagic = primaryMagic_;
  map.SecondaryMagic = secondaryMagic_;
  map.TagsOffset = indexOffset_ + kIndexHeaderBytes;
  map.FileTableOffset = map.TagsOffset + kEntryBytes * static_cast<std::int32_t>(tags_.size());

  // Each name takes one byte more than its length for the closing zero, so an empty name still
  // takes a byte.
  std::size_t namesEnd = static_cast<std::size_t>(map.FileTableOffset);
  for (const TagEntry& tag : tags_) namesEnd += tag.Name.size() + 1;
  // The meta region starts on a 16-byte boundary after the names.
  std::size_t metaOffset = (namesEnd + 15) / 16 * 16;
  // The rounding above takes a names' end of 2101 to 2112 and leaves 2112 as it is. MetaStart is
  // counted from the index, not from the start of the file.
  map.MetaStart = static_cast<std::int32_t>(metaOffset) - indexOffset_;

  std::int64_t metaSize = extraMetaBytes_;
  std::int64_t dataOffset = static_cast<std::int64_t>(metaOffset);
  for (const TagEntry& tag : tags_) {
    // The stored offset is the position in the file plus the secondary magic, so a reader has to
    // subtract the magic. With the default magic, data at 2112 is stored as 0x40400840.
    map.TagOffsets.push_back(Wrap(dataOffset + secondaryMagic_));
    // A negative size takes no room, so later tags are not moved back, yet the entry below still
    // stores the size as given.
    dataOffset += tag.Size > 0 ? tag.Size : 0;
    metaSize += tag.Size > 0 ? tag.Size : 0;
  }
  map.FileSize = static_cast<std::int64_t>(metaOffset) + metaSize;

  Bytes& b = map.FileBytes;
  b.assign(metaOffset, 0);
  PutBytes(b, 0, "daeh");
  PutInt32(b, 0x4, 8);
  // The header's size fields have 32 bits, so for a large map they hold the wrapped value;
  // map.FileSize keeps the full one.
  PutInt32(b, 0x8, Wrap(map.FileSize));
  PutInt32(b, 0x10, map.IndexOffset);
  PutInt32(b, 0x14, map.MetaStart);
  PutInt32(b, 0x18, Wrap(metaSize));
  PutInt32(b, 0x1C, Wrap(map.FileSize - map.IndexOffset));
  // The filler numbers from here to 0x170 all differ, so a reader that takes one field for another
  // gives a wrong value that a test can see.
  PutInt32(b, 0x154, 0x1111);
  PutInt32(b, 0x158, 0x2222);
  PutInt32(b, 0x15C, 0x7EEEEEEE);  // not part of the header's values
  PutInt32(b, 0x160, 0x3333);
  PutInt32(b, 0x164, 3);
  PutInt32(b, 0x168, 0x4444);
  PutInt32(b, 0x16C, 0x5555);
  PutInt32(b, 0x170, 0x6666);
  PutInt32(b, 0x2C0, static_cast<std::int32_t>(tags_.size()));
  PutInt32(b, 0x2C4, map.FileTableOffset);
  PutInt32(b, 0x2C8, Wrap(static_cast<std::int64_t>(namesEnd) - map.FileTableOffset));
  PutInt32(b, 0x2CC, 0x7777);
  PutInt32(b, 0x2D0, FourCC("foot"));
  // Already in file order: the same four bytes that FourCC("foot") leaves at 0x2D0, here as the
  // last four of the header.
  PutBytes(b, kHeaderBytes - 4, "toof");

  auto index = static_cast<std::size_t>(indexOffset_);
  // Adding in 64 bits before wrapping keeps a large magic from overflowing a signed int. With the
  // defaults this is 0x40440000 + 2048 + 32 = 0x40440820, the same value as the one at index + 8.
  PutInt32(b, index + 0, Wrap(std::int64_t{primaryMagic_} + indexOffset_ + kIndexHeaderBytes));
  PutInt32(b, index + 4, 40);
  PutInt32(b, index + 8, Wrap(std::int64_t{map.TagsOffset} + primaryMagic_));
  PutInt32(b, index + 12, 0x5CE0);
  PutInt32(b, index + 16, 0x7A10000);
  PutInt32(b, index + 20, 0x7EEEEEEE);  // not part of the index header's values
  PutInt32(b, index + 24, static_cast<std::int32_t>(tags_.size()));
  PutBytes(b, index + 28, "sgat");

  auto entry = static_cast<std::size_t>(map.TagsOffset);
  for (std::size_t i = 0; i < tags_.size(); ++i, entry += kEntryBytes) {
    const std::string& code = tags_[i].Class;
    // The class is stored back to front: "bitm" becomes "mtib".
    PutBytes(b, entry, std::string(code.rbegin(), code.rend()));
    PutInt32(b, entry + 4, tags_[i].Identifier);
    PutInt32(b, entry + 8, map.TagOffsets[i]);
    PutInt32(b, entry + 12, tags_[i].Size);
  }
  auto name = static_cast<std::size_t>(map.FileTableOffset);
  for (const TagEntry& tag : tags_) {
    // An entry holds no position for its name, so the names must follow in the order of the
    // entries; the n-th name belongs to the n-th tag.
    PutBytes(b, name, tag.Name + '\0');
    name += tag.Name.size() + 1;
  }
  return map;
}

// Replaces an existing file. A failed open leaves the stream in a failed state too, so the check
// after the write reports it as well.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Without the meta region the file ends where the names do, shorter than the size its header
// gives.
void WriteMapFile(const std::string& path, const BuiltMap& map, bool withMeta) {
  WriteFile(path, map.FileBytes);
  // Past the bytes written the file is a hole: sparse where the file system allows.
  if (withMeta) {
    std::filesystem::resize_file(std::filesystem::u8path(path),
                                 static_cast<std::uintmax_t>(map.FileSize));
  }
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // The streambuf iterators hand over each byte; formatted reading would skip white space.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MapBuilder SyntheticMap(std::size_t tagCount, std::int64_t metaBytes) {
  static const char* const kClasses[] = {
      "bitm", "snd!", "mod2", "shad", "obje", "weap", "vehi", "scen", "mach", "ctrl",
      "lifi", "plac", "ssce", "item", "eqip", "garb", "proj", "bipd", "unit", "deca",
      "ant!", "cont", "effe", "foot", "glw!", "hudg", "jpt!", "lens", "ligh", "mply",
      "part", "pctl", "phys", "sbsp", "scnr", "sky ", "tagc", "unhi", "ustr", "wind"};
  static const char* const kWords[] = {"levels",  "characters", "weapons",  "effects", "sound",
                                       "shaders", "bitmaps",    "vehicles", "scenery", "ui"};
  constexpr std::size_t kClassCount = std::size(kClasses);
  constexpr std::size_t kWordCount = std::size(kWords);

  MapBuilder builder;
  // A fixed seed and arithmetic that wraps at 32 bits give the same sequence on every platform.
  // The lowest eight bits are dropped because they repeat soonest in a generator of this kind.
  // Adding, removing or reordering calls to next changes every name and class that follows.
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::int64_t sizeEach = tagCount == 0 ? 0 : metaBytes / static_cast<std::int64_t>(tagCount);
  for (std::size_t i = 0; i < tagCount; ++i) {
    std::size_t length = 20 + next() % 41;
    std::string name;
    while (name.size() < length) {
      if (!name.empty()) name += '\\';
      name += kWords[next() % kWordCount];
    }
    // The loop has made the name at least `length` long, so this only cuts. The underscore and
    // five digits then bring it back to exactly `length`, and the number keeps the first 90000
    // names distinct.
    name.resize(length - 6);
    name += '_' + std::to_string(10000 + i % 90000);
    builder.AddTag({kClasses[next() % kClassCount],
                    Wrap(0xE1740000LL + static_cast<std::int64_t>(i)),
                    static_cast<std::int32_t>(sizeEach), name});
  }
  // What the division leaves over goes to the extra bytes, so the total stays metaBytes: 100 bytes
  // over 3 tags give 33 each and 1 extra. With no tags, all of it is extra.
  builder.SetExtraMetaBytes(metaBytes - sizeEach * static_cast<std::int64_t>(tagCount));
  return builder;
}

MapBuilder SampleMap() {
  MapBuilder builder;
  // Identifiers rise by 65537 from tag to tag, one in each 16-bit half: 0xE08E0000, then
  // 0xE08F0001.
  builder.AddTag({"scnr", -527564800, 18432, "levels\\test\\sample\\sample"})
      .AddTag({"bitm", -527499263, 65536, "ui\\shell\\bitmaps\\background"})
      .AddTag({"snd!", -527433726, 4096, "sound\\sfx\\ambience\\wind, \"gusty\""})
      .AddTag({"mod2", -527368189, 32768, "scenery\\rocks\\boulder"})
      .AddTag({"sky ", -527302652, 2048, "sky\\clear_day"})
      .AddTag({"ustr", -527237115, 512, ""})
      .AddTag({"shad", -527171578, 1024, "shaders\\caf\u00e9_gr\u00fcn"});
  return builder;
}

MapBuilder ConsistentMap() {
  MapBuilder builder;
  // The "ustr" tag has no data, so Build gives it the same stored offset as the "bitm" tag after
  // it.
  builder.AddTag({"scnr", 100, 4096, "levels\\a"})
      .AddTag({"bitm", 101, 512, "ui\\b"})
      .AddTag({"snd!", 102, 256, "sound\\c"})
      .AddTag({"ustr", 103, 0, ""})
      .AddTag({"bitm", 104, 64, "\xef\xbf\xbd well-formed"});
  return builder;
}

}  // namespace testing
}  // namespace Quorvel
