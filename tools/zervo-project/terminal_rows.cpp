#include "tools/zervo-project/terminal_rows.h"

#include <algorithm>

namespace {

bool Continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The byte length of the first `characters` characters of `text` from `at` (all when fewer).
std::size_t BytesOf(const std::string& text, std::size_t at, int characters) {
  std::size_t end = at;
  for (int seen = 0; end < text.size() && seen < characters; ++seen) {
    ++end;
    while (end < text.size() && Continues(text[end])) ++end;
  }
  return end - at;
}

}  // namespace

std::vector<std::string> TerminalRows(const std::vector<std::string>& lines, int columns) {
  columns = std::max(columns, 1);
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    do {
      std::size_t length = BytesOf(line, at, columns);
      if (at + length < line.size()) {
        // Break after the last space that fits; the spaces at the break are dropped.
        // (never in the indent a row starts with).
        const std::size_t space = line.rfind(' ', at + length);
        const std::size_t first = line.find_first_not_of(' ', at);
        if (space != std::string::npos && space > first) length = space - at;
      }
      std::string row = line.substr(at, length);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
      at += length;
      while (at < line.size() && line[at] == ' ') ++at;
    } while (at < line.size());
  }
  return rows;
}
