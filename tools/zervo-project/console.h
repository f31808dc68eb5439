// The user's console while the live view runs: whether standard output shows the view redrawn in
// place, and the keys that end it (Enter or q). Each system has its own source file.
#pragma once

#include <memory>
#include <string>
#include <vector>

// Standard output as the live view draws on it: redrawn in place when it is a terminal (on
// Windows a console, written to in UTF-8 while this lives).
class ConsoleOutput {
 public:
  ConsoleOutput();
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;
  bool terminal() const { return terminal_; }
  struct Size {
    int columns, rows;
  };
  // The terminal's window as it is now (it may be resized at any time); 80 x 24 when it cannot
  // say.
  Size WindowSize() const;
  // On a terminal: goes back up over the `drawnBefore` rows drawn last (or, with `startOver`,
  // to the top of a cleared window: after a resize the terminal may have rewrapped them), then
  // writes `rows`, none wider than the window, each over the whole row it is written on and
  // clearing what stood below, the cursor below them at the end.
  void Redraw(const std::vector<std::string>& rows, int drawnBefore, bool startOver);

 private:
  struct Saved;
  bool terminal_ = false;
  std::unique_ptr<Saved> saved_;
};

// Standard input, while it is a terminal, reads keys one at a time without echo; restored when
// this ends. Ctrl-C still interrupts (see InterruptGuard). Standard input that is no terminal
// (a pipe, a file) is read for the same keys; its end is no key.
class KeyInput {
 public:
  KeyInput();
  ~KeyInput();
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;
  // True when Enter or q has been pressed since the last call; never waits.
  bool EndPressed();

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};
