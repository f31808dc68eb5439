/*
 * Checks the conversion between a label's bytes and its displayed text in both directions,
 * including the codes Windows-1252 leaves undefined.
 */
#include "glove/label_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LabelText, showsBytesThroughWindows1252) {
  EXPECT_EQ(LabelText("Glove"), wxString("Glove"));
  EXPECT_EQ(LabelText("\x80"), wxString(L"\u20AC"));
  EXPECT_EQ(LabelText("M\xFC"
                      "ller"),
            wxString(L"M\u00FCller"));
  EXPECT_EQ(LabelText("\x93q\x94"), wxString(L"\u201Cq\u201D"));
  // Undefined in Windows-1252: shown as the Latin-1 character, never dropped.
  EXPECT_EQ(LabelText("\x81\x8D\x8F\x90\x9D"), wxString(L"\u0081\u008D\u008F\u0090\u009D"));
  EXPECT_EQ(LabelText("\x81").length(), 1u);
}

TEST(LabelBytes, isTheInverseOfLabelTextForEveryByte) {
  for (int b = 1; b < 256; ++b) {
    const std::string bytes(1, static_cast<char>(b));
    EXPECT_EQ(LabelBytes(LabelText(bytes)), bytes) << b;
  }
  // The umlaut and the euro sign, two and three bytes in UTF-8, each return to one byte.
  EXPECT_EQ(LabelBytes(wxString::FromUTF8("M\xC3\xBCller \xE2\x82\xAC")), "M\xFCller \x80");
  // A character outside the code page becomes a question mark, so this direction can lose text.
  EXPECT_EQ(LabelBytes(wxString(L"\u4E2D")), "?");
}

}  // namespace
