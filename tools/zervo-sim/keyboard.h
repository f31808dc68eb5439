// The terminal on standard input as a keyboard: keys one at a time, without echo, while the
// object lives; the terminal's settings come back when it goes.
#pragma once

#include <string>

namespace zervo_sim {

enum class Key {
  None,
  Left,
  Right,
  Up,
  Down,
  Finger1,
  Finger2,
  Finger3,
  Finger4,
  Finger5,
  Centre,
  Quit
};

class Keyboard {
 public:
  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // False, with the reason in error(), when standard input is no terminal.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // The next key, waiting at most `timeoutMs`; None when no key (or one that means nothing)
  // came. Interrupted by a signal, it returns None at once.
  Key Next(int timeoutMs);

 private:
  bool ok_ = false;
  std::string error_;
  struct Saved;
  Saved* saved_ = nullptr;
};

}  // namespace zervo_sim
