/*
 * Feeds known bytes through a Stream and checks what BinaryReader makes of them as 32-bit words,
 * characters and NUL-terminated strings. Reader and stream share one position: SetPosition on the
 * stream moves the next read, and Position afterwards tells how many bytes that read consumed.
 * MemoryStream serves most tests, CountingStream shows when a new window is loaded, and FileStream
 * covers names longer than a buffer. The decoding cases run through ReadChars and through
 * ReadNulTerminatedString, so both must agree on ill-formed UTF-8.
 */
#include "quorvel/io/binary_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel/error.hpp"
#include "quorvel/io/file_stream.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Copies by length, so NUL bytes inside the text survive, provided the caller built the string
// with an explicit length.
std::vector<std::uint8_t> BytesOf(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Serves `bytes` in windows of `windowSize` and counts how often it is asked to load, so a test
// can see what the buffering does.
class CountingStream final : public Stream {
 public:
  CountingStream(std::vector<std::uint8_t> bytes, std::size_t windowSize)
      : Stream("counted.map", true), bytes_(std::move(bytes)), windowSize_(windowSize) {}
  std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }
  int Loads() const { return loads_; }

 protected:
  // The window starts exactly at `offset`, with no alignment, and the last member says whether it
  // reaches the end. With 64 bytes and windows of 32, offset 30 gives 32 bytes and false; offset
  // 40 gives 24 and true.
  Window Load(std::int64_t offset) override {
    ++loads_;
    auto start = static_cast<std::size_t>(offset);
    // At or past the end the window is empty and marked as the last. Without this return, the
    // subtraction below would wrap around for a start beyond the size.
    if (start >= bytes_.size()) return {bytes_.data() + bytes_.size(), offset, 0, true};
    std::size_t size = std::min(windowSize_, bytes_.size() - start);
    return {bytes_.data() + start, offset, size, start + size == bytes_.size()};
  }

 private:
  // Must not change after construction: the windows handed out by Load point into it.
  std::vector<std::uint8_t> bytes_;
  std::size_t windowSize_;
  int loads_ = 0;
};

TEST(BinaryReaderTest, ReadsLittleEndianTwosComplementWords) {
  // The length 12 is needed because the literal holds NUL bytes, at which a plain C string would
  // stop. The last word, 00 00 00 80, is 0x80000000, the lowest int32.
  MemoryStream stream(BytesOf(std::string("\x01\x02\x03\x04\xff\xff\xff\xff\x00\x00\x00\x80", 12)));
  BinaryReader br(stream);
  EXPECT_EQ(br.ReadInt32(), 0x04030201);
  EXPECT_EQ(br.ReadInt32(), -1);
  EXPECT_EQ(br.ReadInt32(), INT32_MIN);
  EXPECT_EQ(stream.Position(), 12);
}

TEST(BinaryReaderTest, WordEndingExactlyAtTheEndReadsAndOneByteMoreFails) {
  MemoryStream stream(BytesOf("abcdefg"), "seven.map");
  BinaryReader br(stream);
  stream.SetPosition(3);
  EXPECT_EQ(br.ReadInt32(), 0x67666564);
  // Only "efg" is left here. The message gives the offset where the word starts, not the one where
  // the bytes ran out.
  stream.SetPosition(4);
  EXPECT_THAT([&] { br.ReadInt32(); },
              ThrowsMessage<EndOfStreamError>(
                  "seven.map: end of stream reading 4 bytes at offset 4 (the file is 7 bytes)"));
}

TEST(BinaryReaderTest, PositionPastTheEndIsAcceptedAndTheReadAfterItFails) {
  MemoryStream stream(BytesOf("abcd"));
  BinaryReader br(stream);
  stream.SetPosition(1000);
  EXPECT_EQ(stream.Position(), 1000);
  EXPECT_THROW(br.ReadInt32(), EndOfStreamError);
  EXPECT_THROW(br.ReadChar(), EndOfStreamError);
  // Reading several characters treats the end as a short result, while the single reads above
  // throw.
  EXPECT_EQ(br.ReadChars(4), U"");
}

TEST(BinaryReaderTest, NegativePositionFailsAndLeavesThePositionAlone) {
  MemoryStream stream(BytesOf("abcd"), "m.map");
  stream.SetPosition(2);
  try {
    stream.SetPosition(-8);
    FAIL() << "no exception";
  } catch (const OutOfRangeError& error) {
    EXPECT_THAT(error.what(), HasSubstr("m.map: cannot seek to offset -8"));
    EXPECT_EQ(error.Offset(), -8);
  }
  // The refused seek must not have moved the stream from 2.
  EXPECT_EQ(stream.Position(), 2);
}

TEST(BinaryReaderTest, SeekInsideTheWindowReadsNothingAgainAndStaysExact) {
  std::string text;
  for (int i = 0; i < 64; ++i) text += static_cast<char>('A' + i % 26);
  CountingStream stream(BytesOf(text), 32);
  BinaryReader br(stream);

  EXPECT_EQ(br.ReadChar(), U'A');
  stream.SetPosition(20);
  EXPECT_EQ(br.ReadChar(), U'U');
  // The position is 21 after reading 'U' at 20, so this seeks back to 5, still inside the first
  // window of 0 to 31.
  stream.SetPosition(stream.Position() - 21 + 5);
  EXPECT_EQ(br.ReadChar(), U'F');
  EXPECT_EQ(stream.Loads(), 1);

  // A word that straddles the window's end is read whole, from exactly where it should be.
  stream.SetPosition(30);
  // Index 30 holds 'A' + 30 % 26 = 'E'. Two of the bytes lie in the first window and two beyond
  // it.
  EXPECT_EQ(br.ReadInt32(), 0x48474645);  // "EFGH"
  EXPECT_EQ(stream.Position(), 34);
  EXPECT_EQ(br.ReadChar(), U'I');
}

TEST(BinaryReaderTest, StreamReadCopiesAcrossWindowsAndStopsAtTheEnd) {
  std::string text(100, 'x');
  // Each digit is its index modulo 10, so a copy that slips at a window's edge shows.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('0' + i % 10);
  CountingStream stream(BytesOf(text), 32);
  stream.SetPosition(5);
  std::vector<std::uint8_t> out(200, 0);
  // Sixty bytes cannot come from one window of 32, so the copy has to load again on the way.
  EXPECT_EQ(stream.Read(out.data(), 60), 60u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 60), text.substr(5, 60));
  // The first read ended at 65, which leaves 100 - 65 = 35 bytes. A short count, and then 0, marks
  // the end; nothing is thrown.
  EXPECT_EQ(stream.Read(out.data(), 200), 35u);
  EXPECT_EQ(stream.Position(), 100);
  EXPECT_EQ(stream.Read(out.data(), 10), 0u);
}

TEST(BinaryReaderTest, ReadCharsStopsWithoutErrorWhenTheStreamEnds) {
  MemoryStream stream(BytesOf("xy"));
  BinaryReader br(stream);
  EXPECT_EQ(br.ReadChars(4), U"xy");
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_THROW(br.ReadChars(-1), OutOfRangeError);
  // A count larger than the stream does not size anything by itself.
  stream.SetPosition(0);
  EXPECT_EQ(br.ReadChars(2000000000), U"xy");
}

// One input with its expected result in both forms: Chars for ReadChars, Utf8 for
// ReadNulTerminatedString. Bytes must hold no NUL, since the string test adds its own terminator.
struct DecodeCase {
  const char* What;
  std::string Bytes;
  std::u32string Chars;
  std::string Utf8;  // the characters as well-formed UTF-8
};

// A macro and not a constant, so that it joins with neighbouring literals. The separate literals
// also end the hex escape, which would otherwise swallow a following hex digit.
#define FFFD "\xef\xbf\xbd"

// Each ill-formed sequence is one U+FFFD for its longest well-formed prefix.
const DecodeCase kDecodeCases[] = {
    {"ascii", "abc", U"abc", "abc"},
    {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", U"\u00e9\u20ac\U0001F600",
     "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
    {"stray continuation byte", "a\x80z", U"a\uFFFDz", "a" FFFD "z"},
    {"lead never valid", "\xc0\xaf\xff", U"\uFFFD\uFFFD\uFFFD", FFFD FFFD FFFD},
    {"overlong three-byte form", "\xe0\x80\xaf", U"\uFFFD\uFFFD\uFFFD", FFFD FFFD FFFD},
    {"surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD", FFFD FFFD FFFD},
    {"past U+10FFFF", "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", FFFD FFFD FFFD FFFD},
    {"sequence cut by another lead", "\xe2\x82\xc3\xa9", U"\uFFFD\u00e9", FFFD "\xc3\xa9"},
    {"sequence cut by the end", "ab\xf0\x9f\x98", U"ab\uFFFD", "ab" FFFD},
};

TEST(BinaryReaderTest, DecodesUtf8OneCodePointPerCharacter) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.What);
    MemoryStream stream(BytesOf(c.Bytes));
    BinaryReader br(stream);
    // 100 is more than any case holds, so each is read to its end.
    EXPECT_EQ(br.ReadChars(100), c.Chars);
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(c.Bytes.size()));
  }
}

// The string read up to a NUL is what reading character by character gives, as UTF-8.
TEST(BinaryReaderTest, NulTerminatedStringMatchesReadingCharByChar) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.What);
    // The five bytes are the NUL and "next". In the last case it is now the NUL, not the end of
    // the stream, that cuts the sequence.
    std::string bytes = c.Bytes + std::string("\0next", 5);
    MemoryStream stream(BytesOf(bytes));
    BinaryReader br(stream);

    std::u32string byChar;
    // The loop consumes the NUL as well, so the position saved below is one past it.
    for (char32_t ch = br.ReadChar(); ch != U'\0'; ch = br.ReadChar()) byChar += ch;
    std::int64_t endByChar = stream.Position();

    stream.SetPosition(0);
    std::string text = br.ReadNulTerminatedString();
    EXPECT_EQ(stream.Position(), endByChar);
    EXPECT_EQ(byChar, c.Chars);
    EXPECT_EQ(text, c.Utf8);
    EXPECT_EQ(br.ReadChar(), U'n');
  }
}

// Names are scanned eight bytes at a time: a NUL or a non-ASCII byte at every place in a word.
TEST(BinaryReaderTest, NulTerminatedStringFindsTheNulWhereverItIs) {
  // Lengths 0 to 19 put the terminator at every place of two whole words and into a third.
  for (std::size_t at = 0; at < 20; ++at) {
    SCOPED_TRACE(at);
    std::string ascii(at, 'a');
    // Three terminated names and a lone byte without a NUL. The third name starts at + 5 bytes in,
    // so its scan begins at a different place each round.
    std::string bytes = ascii + '\0' + "\xc3\xa9z" + '\0' + ascii + "\xc3\xa9" + '\0' + "\x80";
    MemoryStream stream(BytesOf(bytes));
    BinaryReader br(stream);
    EXPECT_EQ(br.ReadNulTerminatedString(), ascii);
    EXPECT_EQ(br.ReadNulTerminatedString(), "\xc3\xa9z");
    EXPECT_EQ(br.ReadNulTerminatedString(), ascii + "\xc3\xa9");
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(bytes.size() - 1));
    EXPECT_THROW(br.ReadNulTerminatedString(), EndOfStreamError);
  }
}

TEST(BinaryReaderTest, NulTerminatedStringWithoutNulFailsAtTheEnd) {
  MemoryStream stream(BytesOf("abc"), "names.map");
  BinaryReader br(stream);
  // Offset 3 is where the missing character would be, not where the string began.
  EXPECT_THAT([&] { br.ReadNulTerminatedString(); },
              ThrowsMessage<EndOfStreamError>(HasSubstr("reading a character at offset 3")));
}

// A file is read in windows; a name, and a character inside it, may straddle two of them.
TEST(BinaryReaderTest, NameAcrossFileBufferBoundariesReadsWhole) {
  testing::TempDir dir;
  std::string path = dir.File("long.map");
  // With the one byte in front, the four-byte character starts at 131073, 131072 and 131070; in
  // the last case it lies across offset 131072.
  for (std::size_t lead :
       {std::size_t{1} << 17, (std::size_t{1} << 17) - 1, (std::size_t{1} << 17) - 3}) {
    SCOPED_TRACE(lead);
    std::string name(lead, 'a');
    name += "\xf0\x9f\x98\x80 tail";
    std::string bytes = "x" + name + std::string(1, '\0') + std::string(300000, 'b') + '\0';
    testing::WriteFile(path, BytesOf(bytes));

    FileStream stream(path, FileMode::Open, FileAccess::Read);
    BinaryReader br(stream);
    stream.SetPosition(1);
    EXPECT_EQ(br.ReadNulTerminatedString(), name);
    // The two extra bytes are the leading "x" and the NUL.
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(name.size() + 2));
    EXPECT_EQ(br.ReadNulTerminatedString(), std::string(300000, 'b'));
  }
}

}  // namespace
}  // namespace Quorvel
