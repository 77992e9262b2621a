// Output: the numbers as their forms say, every byte handed on in order, and a writer that
// stops when no more is wanted or the write fails.
#include "quorvel/render/output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace Quorvel {
namespace {

// Take appends a copy of the block's bytes to Text, so the result can still be read once the
// Output is gone. Counting the calls lets a test tell one large block from several.
struct Collected final : BlockSink {
  std::string Text;
  std::size_t Blocks = 0;
  void Take(Block block) override {
    Text.append(block.View());
    ++Blocks;
  }
};

// Flush runs before the Output is destroyed, so the returned text does not depend on what the
// destructor does with bytes still held. The sink is declared outside the inner scope because the
// Output refers to it.
std::string Written(const std::function<void(Output&)>& write) {
  Collected sink;
  {
    Output out(sink);
    write(out);
    out.Flush();
  }
  return sink.Text;
}

TEST(OutputTest, NumbersAreWrittenAsTheirFormsSay) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* What;
    std::function<void(Output&)> Write;
    std::string Expected;
  };
  // The magnitude of kMin is 2^63, one more than int64_t can hold, so negating it in that type
  // would overflow; its two rows cover this. A column width is a minimum: -5 in 4 columns gets two
  // spaces, while 123456 in 3 is written whole.
  const std::vector<Case> cases = {
      {"zero", [](Output& o) { o.WriteDecimal(0); }, "0"},
      {"negative", [](Output& o) { o.WriteDecimal(-42); }, "-42"},
      {"the smallest", [=](Output& o) { o.WriteDecimal(kMin); }, "-9223372036854775808"},
      {"the largest", [=](Output& o) { o.WriteDecimal(kMax); }, "9223372036854775807"},
      {"right-aligned", [](Output& o) { o.WriteDecimal(-5, 4); }, "  -5"},
      {"wider than its column", [](Output& o) { o.WriteDecimal(123456, 3); }, "123456"},
      {"hex, upper case, eight digits", [](Output& o) { o.WriteHex32(0xbeef); }, "0x0000BEEF"},
      {"hex of the largest", [](Output& o) { o.WriteHex32(0xFFFFFFFFu); }, "0xFFFFFFFF"},
      {"signed hex, negative", [](Output& o) { o.WriteSignedHex(-16); }, "-0x00000010"},
      {"signed hex past 32 bits", [](Output& o) { o.WriteSignedHex(0x100000000); }, "0x100000000"},
      {"signed hex of the smallest", [=](Output& o) { o.WriteSignedHex(kMin); },
       "-0x8000000000000000"},
      {"padding", [](Output& o) { o.WritePadding(3); }, "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Written(c.Write), c.Expected);
  }
  // The width includes the minus sign: -1 takes 2 columns and kMin takes 20, its 19 digits and the
  // sign.
  for (std::int64_t value : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{99999}, kMin, kMax}) {
    EXPECT_EQ(DecimalWidth(value), std::to_string(value).size()) << value;
  }
}

TEST(OutputTest, ASinkGetsEveryByteInOrderWhateverTheSizesOfTheWrites) {
  // Small and large writes mixed, several buffers' worth: nothing lost, doubled or reordered.
  std::string expected;
  Collected sink;
  {
    Output out(sink);
    out.Write(std::string_view());  // empty, with no pointer: writes nothing (UBSan: memcpy)
    for (int i = 0; i < 3000; ++i) {
      // Pieces are 70000 bytes at every seventh step and 0 to 49 bytes otherwise; i = 50 gives an
      // empty one. The changing letter and the number written after each piece make a lost or
      // swapped piece show up.
      std::string piece(static_cast<std::size_t>(i % 7 == 0 ? 70000 : i % 50),
                        static_cast<char>('a' + i % 26));
      out.Write(piece);
      out.Put('|');
      out.WriteDecimal(i);
      expected += piece + '|' + std::to_string(i);
    }
    out.Flush();
  }
  // More than one block shows that the text was handed on in parts and not held back whole until
  // the flush.
  EXPECT_GT(sink.Blocks, 1u);
  EXPECT_EQ(sink.Text.size(), expected.size());
  EXPECT_TRUE(sink.Text == expected);
}

TEST(OutputTest, StopsWhenNoMoreIsWantedOrTheWriteFails) {
  struct Closed final : BlockSink {
    void Take(Block) override { throw OutputClosed{}; }
  } closed;
  Output toClosed(closed);
  // This write stands outside EXPECT_THROW, so the test also relies on a single byte being held
  // until Flush.
  toClosed.Write("x");
  EXPECT_THROW(toClosed.Flush(), OutputClosed);

  // A descriptor open for reading only: the write fails with the system's reason.
  testing::TempDir dir;
  std::string path = dir.File("read-only");
  testing::WriteFile(path, {1, 2, 3});
#ifdef _WIN32
  int descriptor = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  int descriptor = ::open(path.c_str(), O_RDONLY);
#endif
  ASSERT_GE(descriptor, 0);
  {
    // The inner scope ends the Output before the descriptor is closed below.
    Output out(descriptor);
    out.Write("lost");
    try {
      out.Flush();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // rfind from position 0 can match only at the start, so this checks the prefix alone; the
      // system's reason after it differs between platforms.
      EXPECT_EQ(std::string(e.what()).rfind("write error: ", 0), 0u) << e.what();
    }
  }
#ifdef _WIN32
  ::_close(descriptor);
#else
  ::close(descriptor);
#endif
}

}  // namespace
}  // namespace Quorvel
