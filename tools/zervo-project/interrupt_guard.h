// While it lives, what would end the program from outside only asks the streaming loop to end,
// so that the glove gets its "eeee", the console its settings back, the recording its last line
// and the project file stays untouched. On Linux the signals (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP,
// and SIGPIPE when the reader of the output went away); on Windows the console's control events
// (Ctrl-C, Ctrl-Break, the console closed, the user logging off).
#pragma once

#include <string>

class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // True once something asked the loop to end.
  static bool Interrupted();
  // What it was, said for the user.
  static std::string What();
};
