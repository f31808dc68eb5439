/*
 * Draws the live view with terminal escape sequences and reads its end keys through termios.
 * ConsoleOutput keeps no state to restore, while KeyInput holds the old input mode and puts it
 * back when destroyed, so it must live as long as keys are read.
 */
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "tools/zervo-project/console.h"

struct ConsoleOutput::Saved {};

ConsoleOutput::ConsoleOutput() : terminal_(isatty(STDOUT_FILENO) == 1) {}

ConsoleOutput::~ConsoleOutput() = default;

ConsoleOutput::Size ConsoleOutput::WindowSize() const {
  winsize size{};
  // Some terminals answer with a size of 0, which is treated like a failed call.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return {80, 24};
  return {size.ws_col, size.ws_row};
}

void ConsoleOutput::Redraw(const std::vector<std::string>& rows, int drawnBefore, bool startOver) {
  std::string out;
  if (startOver)
    out += "\x1b[H\x1b[2J";
  else if (drawnBefore > 0)
    out += "\x1b[" + std::to_string(drawnBefore) + "A";  // back to the top
  for (const std::string& text : rows) out += "\r" + text + "\x1b[K\n";
  out += "\x1b[J";  // rows that a longer view left below
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

struct KeyInput::Saved {
  termios mode{};
};

KeyInput::KeyInput() {
  termios saved;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios keys = saved;
  // ISIG is left set, so Ctrl-C still raises its signal.
  keys.c_lflag &= ~(ICANON | ECHO);
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  // Kept only if the mode was really changed, so the destructor never restores something that was
  // not set.
  if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0) saved_.reset(new Saved{saved});
}

KeyInput::~KeyInput() {
  if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->mode);
}

bool KeyInput::EndPressed() {
  bool end = false;
  // Reads until nothing waits, so several keys typed together count as one press.
  for (;;) {
    pollfd entry{STDIN_FILENO, POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0 || !(entry.revents & POLLIN)) break;
    char key = 0;
    // End of input (a closed pipe, /dev/null) is no key: only --seconds or a signal end then.
    if (read(STDIN_FILENO, &key, 1) != 1) break;
    if (key == '\n' || key == '\r' || key == 'q' || key == 'Q') end = true;
  }
  return end;
}
