/*
 * Checks the functions that turn names and numbers into text fit to show: VisibleText and
 * VisibleWidth, QuotedName and TagLabel, and HexText. Each test walks a table of inputs with their
 * exact results, and a trace names the row that fails. Escaped characters stand beside neighbours
 * that must pass unchanged, so a missed control and a needless escape both show.
 */
#include "quorvel/text/visible_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace Quorvel {
namespace {

TEST(VisibleTextTest, EscapesEveryControlThatSteersTheTerminalOrTheTextDirection) {
  struct Case {
    std::string Text;
    std::string Shown;
  };
  // Some literals are split because a \x escape takes in every hex digit that follows: "\x9b2J"
  // would be read as the single escape \x9b2. The row with a zero byte gives its length, 8, since
  // the string would otherwise end at the zero.
  const Case cases[] = {
      {"plain\\name.bitm", "plain\\name.bitm"},
      {"line\nbreak\ttab", "line\\u{a}break\\u{9}tab"},
      {"\x1b[31mred", "\\u{1b}[31mred"},
      {std::string("nul\0here", 8), "nul\\u{0}here"},
      {"del\x7f", "del\\u{7f}"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\u{9b}2J"},  // C1, the terminal's CSI
      {"\xc2\x80"
       "first \xc2\x9f"
       "last",
       "\\u{80}first \\u{9f}last"},  // both ends of C1
      {"nbsp\xc2\xa0"
       "stays",
       "nbsp\xc2\xa0"
       "stays"},  // U+00A0 is shown
      {"rtl\xe2\x80\xae"
       "gnp.exe",
       "rtl\\u{202e}gnp.exe"},
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u{2066}x\\u{2069}"},
      {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u{200e}\\u{200f}\\u{61c}"},
      {"\xe2\x80\xa9\xe2\x81\xa5", "\xe2\x80\xa9\xe2\x81\xa5"},  // neighbours, not controls
      {"\xe2\x80", "\xe2\x80"},                                  // a cut sequence is bytes
      {"\xc2", "\xc2"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    std::string shown = VisibleText(c.Text);
    EXPECT_EQ(shown, c.Shown);
    // The columns the text output pads by: one a character of what is shown.
    std::size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "caf\xc3\xa9" has
    // five bytes and four columns.
    for (char ch : shown) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    EXPECT_EQ(VisibleWidth(c.Text), columns);
  }
}

TEST(VisibleTextTest, QuotedNameKeepsTwoHundredCharactersAndSaysTheLength) {
  struct Case {
    std::string Name;
    std::size_t MaxChars;
    std::string Quoted;
  };
  const std::string ellipsis = "\xe2\x80\xa6";
  const std::string e = "\xc3\xa9";  // two bytes, one character
  std::string twoHundred(200, 'n');
  std::string accented;
  for (int i = 0; i < 201; ++i) accented += e;
  // The limit counts characters of the name before escaping, so "a\nb\nc" cut to 2 keeps the
  // letter and the line feed, though six characters are shown. A name of exactly 200 gets no mark.
  const Case cases[] = {
      {"short", 200, "short"},
      {twoHundred, 200, twoHundred},
      {twoHundred + "x", 200, twoHundred + ellipsis + "(201 bytes)"},
      {std::string(1 << 20, 'n'), 200, twoHundred + ellipsis + "(1048576 bytes)"},
      // Cut between characters, never inside one.
      {accented, 200, accented.substr(0, 400) + ellipsis + "(402 bytes)"},
      // Controls escaped in what is kept; the length is the name's own.
      {"a\nb\nc", 2, "a\\u{a}" + ellipsis + "(5 bytes)"},
      {"abc", 0, ellipsis + "(3 bytes)"},
  };
  for (const Case& c : cases) {
    // Only the first 20 bytes go into the trace, as one name is a megabyte long.
    SCOPED_TRACE(c.Name.substr(0, 20) + " " + std::to_string(c.MaxChars));
    EXPECT_EQ(QuotedName(c.Name, c.MaxChars), c.Quoted);
  }
  EXPECT_EQ(TagLabel(3, std::string(5000, 'n')),
            "tag 3 (" + twoHundred + ellipsis + "(5000 bytes))");
  EXPECT_EQ(TagLabel(4, ""), "tag 4 (no name)");
}

TEST(VisibleTextTest, HexTextIsDefinedForEveryValue) {
  struct Case {
    std::int64_t Value;
    const char* Text;
  };
  // The sign stands before 0x and the digits are not padded. The smallest value's magnitude, 2^63,
  // does not fit in int64_t, so that row fails for code that negates it as signed.
  const Case cases[] = {
      {0, "0x0"},
      {0x1F00, "0x1F00"},
      {-5, "-0x5"},
      {std::numeric_limits<std::int64_t>::max(), "0x7FFFFFFFFFFFFFFF"},
      {std::numeric_limits<std::int64_t>::min(), "-0x8000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(HexText(c.Value), c.Text);
  }
}

}  // namespace
}  // namespace Quorvel
