/*
 * Makes outside text fit for a terminal: TerminalText walks the bytes, Sequence decides whether a
 * valid character starts at each position, and Escaped writes out what must not reach the terminal
 * raw.
 */
#include "tools/zervo-project/terminal_text.h"

#include <cstdint>
#include <cstdio>

#include "glove/label_text.h"

namespace {

// Callers pass at most 0xFF, so the result is four characters, such as \x1B for 27.
std::string Escaped(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(value));
  return text;
}

// The length of the well-formed UTF-8 sequence at `at` and its code point; 0 when there is none.
std::size_t Sequence(const std::string& text, std::size_t at, std::uint32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length;
  std::uint32_t minimum;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    // `minimum` is the smallest code point that needs this length. C3 A9 gives (3 << 6) | 0x29 =
    // 0xE9 and passes; C0 9B gives 0x1B, below 0x80, and is refused as a disguised escape
    // character.
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string TerminalText(const std::string& utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t code = 0;
    const std::size_t length = Sequence(utf8, at, code);
    if (length == 0) {
      shown += Escaped(static_cast<std::uint8_t>(utf8[at]));
      // Only one byte is skipped, so a valid character right after a bad byte survives: C3 41
      // shows as \xC3A.
      ++at;
      continue;
    }
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
      shown += Escaped(code);
    else
      shown.append(utf8, at, length);
    at += length;
  }
  return shown;
}

std::string TerminalLabel(const std::string& labelBytes) {
  // The string must outlive its UTF-8 buffer, which may point into it.
  const wxString text = LabelText(labelBytes);
  const wxScopedCharBuffer utf8 = text.utf8_str();
  // The length is passed along so that a zero byte does not cut the label short.
  return TerminalText(std::string(utf8.data(), utf8.length()));
}
