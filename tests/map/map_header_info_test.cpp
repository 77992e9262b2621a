/*
 * Checks that MapHeaderInfo, which does all its reading in the constructor, takes each field from
 * its fixed offset in the 724-byte header. One table pairs offsets with members; it is used both
 * to write the test header and to compare the fields read back. Cutting the same header short then
 * shows the order of the reads, since the error names the first word that is missing.
 */
#include "quorvel/map/map_header_info.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

using testing::Bytes;
using ::testing::HasSubstr;
using testing::PutInt32;
using ::testing::ThrowsMessage;

struct HeaderField {
  const char* Name;
  std::size_t Offset;
  // A pointer to member, so that one loop can reach every field as header.*f.Field.
  std::int32_t MapHeaderInfo::*Field;
};

const HeaderField kHeaderFields[] = {
    {"FileSize", 0x8, &MapHeaderInfo::FileSize},
    {"IndexOffset", 0x10, &MapHeaderInfo::IndexOffset},
    {"MetaStart", 0x14, &MapHeaderInfo::MetaStart},
    {"MetaSize", 0x18, &MapHeaderInfo::MetaSize},
    {"CombinedSize", 0x1C, &MapHeaderInfo::CombinedSize},
    {"CrazySize", 0x154, &MapHeaderInfo::CrazySize},
    {"CrazyOffset", 0x158, &MapHeaderInfo::CrazyOffset},
    {"ScriptReferenceOffset", 0x160, &MapHeaderInfo::ScriptReferenceOffset},
    {"ScriptCount", 0x164, &MapHeaderInfo::ScriptCount},
    {"ScriptReferenceSize", 0x168, &MapHeaderInfo::ScriptReferenceSize},
    {"ScriptReferenceIndex", 0x16C, &MapHeaderInfo::ScriptReferenceIndex},
    {"ScriptReferenceStrings", 0x170, &MapHeaderInfo::ScriptReferenceStrings},
    {"FileCount", 0x2C0, &MapHeaderInfo::FileCount},
    {"FileTableOffset", 0x2C4, &MapHeaderInfo::FileTableOffset},
    {"FileTableSize", 0x2C8, &MapHeaderInfo::FileTableSize},
    {"FileIndex", 0x2CC, &MapHeaderInfo::FileIndex},
    {"Signature", 0x2D0, &MapHeaderInfo::Signature},
};

// Every byte of the 724 holds 0xEE, then each field's word gets a value of its own, some
// zero or negative: a field read from the wrong offset, or a skipped word read, shows.
Bytes HeaderWithDistinctFields() {
  Bytes bytes(724, 0xEE);
  std::int32_t value = -3;
  // The step is added before the value is stored, so the first field gets -3 + 7919 = 7916 and the
  // next 15835.
  for (const HeaderField& f : kHeaderFields) PutInt32(bytes, f.Offset, value += 7919);
  // CrazySize and then Signature, replaced after the loop so that zero and the lowest int32 are
  // covered too.
  PutInt32(bytes, 0x154, 0);
  PutInt32(bytes, 0x2D0, INT32_MIN);
  return bytes;
}

TEST(MapHeaderInfoTest, ReadsEachFieldAtItsOffsetWhereverTheReaderStood) {
  Bytes bytes = HeaderWithDistinctFields();
  // Starts inside the header, at its end and far past it: the constructor has to seek for itself.
  for (std::int64_t start : {0, 100, 724, 5000}) {
    SCOPED_TRACE(start);
    MemoryStream stream(bytes);
    BinaryReader br(stream);
    stream.SetPosition(start);
    MapHeaderInfo header(br);
    for (const HeaderField& f : kHeaderFields) {
      SCOPED_TRACE(f.Name);
      // Put together from the bytes without BinaryReader, so the check does not lean on the code
      // it tests. Unsigned, so that shifting into the top bit is well defined.
      std::int32_t stored =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[f.Offset]) |
                                    static_cast<std::uint32_t>(bytes[f.Offset + 1]) << 8 |
                                    static_cast<std::uint32_t>(bytes[f.Offset + 2]) << 16 |
                                    static_cast<std::uint32_t>(bytes[f.Offset + 3]) << 24);
      EXPECT_EQ(header.*f.Field, stored);
    }
    EXPECT_EQ(header.CrazySize, 0);
    EXPECT_EQ(header.Signature, INT32_MIN);
    // One past Signature, the last word at 0x2D0 = 720.
    EXPECT_EQ(stream.Position(), 724);
  }
}

TEST(MapHeaderInfoTest, ShortFileFailsAtTheFirstWordThatIsNotThere) {
  struct Case {
    std::size_t Length;
    std::int64_t FailingOffset;
  };
  // Nothing before offset 8 is read, so even an empty file fails there. 11 bytes lack the last
  // byte of the word at 8; 339 bytes end in the skipped stretch before 0x154 = 340, so that word
  // is the first one missing.
  const Case kCases[] = {{0, 8}, {11, 8}, {20, 20}, {339, 340}, {371, 368}, {723, 720}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Length);
    Bytes bytes = HeaderWithDistinctFields();
    bytes.resize(c.Length);
    MemoryStream stream(bytes, "short.map");
    BinaryReader br(stream);
    EXPECT_THAT(
        [&] { MapHeaderInfo header(br); },
        ThrowsMessage<EndOfStreamError>("short.map: end of stream reading 4 bytes at offset " +
                                        std::to_string(c.FailingOffset) + " (the file is " +
                                        std::to_string(c.Length) + " bytes)"));
  }
}

}  // namespace
}  // namespace Quorvel
