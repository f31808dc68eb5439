// What a terminal shows of the bytes a program writes to it: a window of cells with the cursor
// moves, erases and wrapping of a VT100-like terminal, and the rows that scrolled off its top.
// Enough to see whether a program that redraws in place really does.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class TerminalScreen {
 public:
  TerminalScreen(int columns, int rows);
  // Takes the program's output as the terminal would (UTF-8; a character takes one cell).
  void Feed(const std::string& bytes);
  // The window made `columns` wide: rows are cut or padded, nothing is rewrapped.
  void Resize(int columns);
  // The window's rows, blanks at their ends left out.
  std::vector<std::string> Window() const;
  // The rows that scrolled off the top, then the window's.
  std::vector<std::string> Everything() const;
  int columns() const { return columns_; }

 private:
  void LineFeed();
  void Put(const std::string& character);
  void Control(char final, const std::vector<int>& numbers);
  static std::string Text(const std::vector<std::string>& cells);

  int columns_, rows_;
  std::vector<std::vector<std::string>> window_;
  std::vector<std::string> scrolled_;
  int row_ = 0, column_ = 0;
  bool wrapPending_ = false;
  std::string pending_;  // an escape sequence or UTF-8 character not yet whole
};

}  // namespace testing_support
