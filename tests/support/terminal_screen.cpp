/*
 * Replays a program's output on a grid of cells, each holding one character as a UTF-8 string.
 * Feed sorts the bytes into printable characters for Put, line feeds for LineFeed and escape
 * sequences for Control, all of which share the cursor and the pending wrap. pending_ carries an
 * unfinished sequence over to the next Feed, so output may be split at any byte. Window and
 * Everything turn the cells back into text.
 */
#include "tests/support/terminal_screen.h"

#include <algorithm>
#include <cstdlib>

namespace testing_support {

TerminalScreen::TerminalScreen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      window_(static_cast<std::size_t>(rows),
              std::vector<std::string>(static_cast<std::size_t>(columns), " ")) {}

void TerminalScreen::Resize(int columns) {
  columns_ = columns;
  for (auto& row : window_) row.resize(static_cast<std::size_t>(columns), " ");
  // The cursor may now lie beyond the right edge, and Put indexes the row with it unchecked.
  column_ = std::min(column_, columns_ - 1);
  wrapPending_ = false;
}

// Moves down but keeps the column; returning to column 0 is left to '\r' or to Put's wrap. On the
// last row the top row is saved as text and a blank one is added, so the window keeps its height.
void TerminalScreen::LineFeed() {
  wrapPending_ = false;
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  scrolled_.push_back(Text(window_.front()));
  window_.erase(window_.begin());
  window_.emplace_back(static_cast<std::size_t>(columns_), " ");
}

void TerminalScreen::Put(const std::string& character) {
  // The wrap waits for the next character. On 80 columns the 80th character leaves the cursor on
  // column 79, and only the 81st starts a new row, so a '\r' after a full row goes back to the
  // start of that same row.
  if (wrapPending_) {
    column_ = 0;
    LineFeed();
  }
  window_[row_][column_] = character;
  if (column_ + 1 < columns_)
    ++column_;
  else
    wrapPending_ = true;
}

void TerminalScreen::Control(char final, const std::vector<int>& numbers) {
  const int first = numbers.empty() ? 0 : numbers[0];
  const auto blank = [&](int row, int from) {
    for (int c = from; c < columns_; ++c) window_[row][c] = " ";
  };
  switch (final) {
    case 'A':
      // A missing or zero count moves by one, and the cursor stops at the window's edge.
      row_ = std::max(0, row_ - std::max(first, 1));
      break;
    case 'B':
      row_ = std::min(rows_ - 1, row_ + std::max(first, 1));
      break;
    case 'H':
      // Positions are counted from 1 and limited to the window: "5;200" on 80 columns gives row 4,
      // column 79. A missing or zero value means the first row or column.
      row_ = numbers.size() > 0 && numbers[0] > 0 ? std::min(numbers[0], rows_) - 1 : 0;
      column_ = numbers.size() > 1 && numbers[1] > 0 ? std::min(numbers[1], columns_) - 1 : 0;
      break;
    case 'J':
      if (first == 2) {
        for (int r = 0; r < rows_; ++r) blank(r, 0);
      } else {
        blank(row_, column_);
        for (int r = row_ + 1; r < rows_; ++r) blank(r, 0);
      }
      break;
    case 'K':
      blank(row_, column_);
      break;
    default:
      return;  // colours and the like: nothing moves
  }
  wrapPending_ = false;
}

void TerminalScreen::Feed(const std::string& bytes) {
  for (char byte : bytes) {
    if (!pending_.empty() && pending_[0] == '\x1b') {
      pending_ += byte;
      if (pending_.size() == 2 && byte != '[') {
        pending_.clear();  // an escape that is no control sequence: left out
      } else if (pending_.size() > 2 && byte >= 0x40 && byte <= 0x7e) {
        std::vector<int> numbers;
        // Leaves out the escape, the bracket and the final byte: of "\x1b[5;10H" this keeps
        // "5;10", which becomes 5 and 10.
        const std::string parameters = pending_.substr(2, pending_.size() - 3);
        // Running up to and including the size lets an empty last field count as 0, so "5;" gives
        // 5 and 0.
        for (std::size_t at = 0; at <= parameters.size();) {
          const std::size_t end = std::min(parameters.find(';', at), parameters.size());
          numbers.push_back(std::atoi(parameters.substr(at, end - at).c_str()));
          at = end + 1;
        }
        // The loop yields a single 0 for an empty string; clearing it lets Control see that no
        // number was given.
        if (parameters.empty()) numbers.clear();
        pending_.clear();
        Control(byte, numbers);
      }
      continue;
    }
    const auto value = static_cast<unsigned char>(byte);
    if (!pending_.empty()) {
      pending_ += byte;
      const auto lead = static_cast<unsigned char>(pending_[0]);
      // The lead byte tells how many bytes the character has: 0xE2 starts one of three.
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (pending_.size() == length) {
        Put(pending_);
        pending_.clear();
      }
      continue;
    }
    if (byte == '\x1b' || value >= 0xC0) {
      pending_ = byte;
    } else if (byte == '\r') {
      column_ = 0;
      wrapPending_ = false;
    } else if (byte == '\n') {
      LineFeed();
    } else if (value >= 0x20 && value != 0x7f) {
      Put(std::string(1, byte));
    }
  }
}

std::string TerminalScreen::Text(const std::vector<std::string>& cells) {
  std::string text;
  for (const std::string& cell : cells) text += cell;
  // For an all-blank row the search returns npos, and adding 1 wraps it to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> TerminalScreen::Window() const {
  std::vector<std::string> rows;
  for (const auto& row : window_) rows.push_back(Text(row));
  return rows;
}

std::vector<std::string> TerminalScreen::Everything() const {
  std::vector<std::string> rows = scrolled_;
  for (const std::string& row : Window()) rows.push_back(row);
  return rows;
}

}  // namespace testing_support
