// The one place where outside text is made safe for the terminal.
#include <gtest/gtest.h>

#include "tools/zervo-project/terminal_text.h"

namespace {

TEST(TerminalText, controlsEscaped_printableTextKept) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"plain glove", "plain glove"},
      {"", ""},
      {"\x1b[2J", "\\x1B[2J"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"bell\x07 del\x7f cr\r lf\n", "bell\\x07 del\\x7F cr\\x0D lf\\x0A"},
      {"back\\slash", "back\\slash"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\x90",
       "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\x90"},
      // C1 controls written as UTF-8: U+009B is a terminal's CSI, U+0085 a line break.
      {"\xc2\x9b"
       "2J \xc2\x85",
       "\\x9B2J \\x85"},
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
      // Bytes that are no UTF-8: a stray continuation, a cut sequence, an overlong ESC, a
      // surrogate.
      {"\x80", "\\x80"},
      {"ab\xe2\x82", "ab\\xE2\\x82"},
      {"\xc0\x9b", "\\xC0\\x9B"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(TerminalText(c.text), c.shown);
  }
}

// Label bytes are Windows-1252: its characters above 0x7F are shown as such, its undefined
// bytes as their Latin-1 characters, which are C1 controls and so escaped.
TEST(TerminalLabel, windows1252Bytes_shownAsCharacters_controlsEscaped) {
  struct Case {
    std::string bytes, shown;
  };
  const Case cases[] = {
      {"caf\xe9", "caf\xc3\xa9"},
      {"\x80 \x9b \x9f", "\xe2\x82\xac \xe2\x80\xba \xc5\xb8"},
      {"\x81\x8d\x8f\x90\x9d", "\\x81\\x8D\\x8F\\x90\\x9D"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(TerminalLabel(c.bytes), c.shown);
  }
}

}  // namespace
