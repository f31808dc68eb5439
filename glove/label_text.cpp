/*
 * Converts a label between stored bytes and text one character at a time, with the same table
 * serving both directions so that they undo each other. The check for characters without a byte
 * runs the text-to-bytes conversion itself, so its answer cannot drift from what that conversion
 * writes.
 */
#include "glove/label_text.h"

namespace {

// Windows-1252 for 0x80 ... 0x9F; zero marks the five undefined bytes (shown as Latin-1).
constexpr wchar_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

wxString LabelText(const std::string& bytes) {
  wxString text;
  text.reserve(bytes.size());
  for (unsigned char c : bytes) {
    wchar_t ch = c;
    if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0) ch = kCp1252High[c - 0x80];
    text += wxUniChar(static_cast<unsigned>(ch));
  }
  return text;
}

wxString CharactersLabelsLack(const wxString& text) {
  wxString lacking;
  for (wxUniChar ch : text) {
    // A real '?' is skipped first, since its own byte looks just like the fallback.
    if (ch == '?' || LabelBytes(wxString(ch)) != "?") continue;
    if (lacking.Find(ch) == wxNOT_FOUND) lacking += ch;
  }
  return lacking;
}

std::string LabelBytes(const wxString& text) {
  std::string bytes;
  bytes.reserve(text.length());
  for (wxUniChar ch : text) {
    const unsigned code = ch.GetValue();
    char byte = '?';
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      byte = static_cast<char>(code);
    } else {
      for (unsigned i = 0; i < 32; ++i) {
        // Code 0x20AC matches entry 0 and gives byte 0x80; code 0x81 matches the zero entry 1 and
        // gives back 0x81.
        const unsigned mapped = kCp1252High[i] != 0 ? kCp1252High[i] : 0x80 + i;
        if (mapped == code) byte = static_cast<char>(0x80 + i);
      }
    }
    bytes += byte;
  }
  return bytes;
}
