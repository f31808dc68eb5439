// The test's own connection to the X server the program runs on: the pointer and its buttons as
// the server holds them, and closing a top-level window as a window manager would.
#pragma once

#include <ostream>
#include <string>

namespace e2e {

struct Pointer {
  int x = 0;
  int y = 0;
  bool left = false;   // Button1Mask
  bool right = false;  // Button3Mask
  bool operator==(const Pointer& o) const {
    return x == o.x && y == o.y && left == o.left && right == o.right;
  }
};
void PrintTo(const Pointer& p, std::ostream* os);

class XClient {
 public:
  // Throws when the display cannot be opened.
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  Pointer Query();
  // Looks again until the pointer is as expected or `timeoutMs` has passed; returns what it saw
  // last (the program's injections come over a connection of its own).
  Pointer Await(const Pointer& expected, int timeoutMs = 2000);
  void Warp(int x, int y);
  // The screen saver's time-out in seconds as the server holds it (0: switched off).
  int ScreenSaverTimeout();
  // Sends WM_DELETE_WINDOW, as the close box of a window manager does.
  void SendDeleteWindow(unsigned long window);
  // Maps a top-level window of the test's own over the whole screen, on top of all others.
  unsigned long MapCover();
  // True when top-level window `upper` is stacked above `lower`.
  bool StackedAbove(unsigned long upper, unsigned long lower);

 private:
  struct Connection;
  Connection* connection_;
};

}  // namespace e2e
