#include "tools/zervo-sim/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zervo_sim {

struct Keyboard::Saved {
  termios settings;
};

Keyboard::Keyboard() {
  if (!isatty(STDIN_FILENO)) {
    error_ = "standard input is no terminal";
    return;
  }
  termios settings;
  if (tcgetattr(STDIN_FILENO, &settings) != 0) {
    error_ = std::string("tcgetattr: ") + std::strerror(errno);
    return;
  }
  saved_ = new Saved{settings};
  // Keys one at a time and no echo; Ctrl-C still interrupts, which ends the program cleanly.
  settings.c_lflag &= ~(ICANON | ECHO);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
    error_ = std::string("tcsetattr: ") + std::strerror(errno);
    return;
  }
  ok_ = true;
}

Keyboard::~Keyboard() {
  if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
  delete saved_;
}

Key Keyboard::Next(int timeoutMs) {
  pollfd entry{STDIN_FILENO, POLLIN, 0};
  if (poll(&entry, 1, timeoutMs) <= 0) return Key::None;
  char bytes[8];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n <= 0) return n == 0 ? Key::Quit : Key::None;  // end of input ends the session
  // Arrow keys come as ESC [ A ... ESC [ D (or ESC O A ... in application mode).
  if (n >= 3 && bytes[0] == '\x1b' && (bytes[1] == '[' || bytes[1] == 'O')) {
    switch (bytes[2]) {
      case 'A':
        return Key::Up;
      case 'B':
        return Key::Down;
      case 'C':
        return Key::Right;
      case 'D':
        return Key::Left;
      default:
        return Key::None;
    }
  }
  switch (bytes[0]) {
    case '1':
      return Key::Finger1;
    case '2':
      return Key::Finger2;
    case '3':
      return Key::Finger3;
    case '4':
      return Key::Finger4;
    case '5':
      return Key::Finger5;
    case ' ':
    case '0':
      return Key::Centre;
    case 'q':
    case 'Q':
      return Key::Quit;
    default:
      return Key::None;
  }
}

}  // namespace zervo_sim
