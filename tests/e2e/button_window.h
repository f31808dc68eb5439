// A window of the test's own over the whole screen, on top of all others, that notes every
// button press and release the X server delivers to it, with the server's time of each: what
// an application under the pointer receives, wheel clicks (buttons 4 to 7) included.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct ButtonEvent {
  unsigned int button;
  bool press;
  unsigned long time;  // the server's milliseconds
};

class ButtonWindow {
 public:
  // Throws when the display cannot be opened. Returns once the window is mapped.
  explicit ButtonWindow(const std::string& display);
  ~ButtonWindow();
  ButtonWindow(const ButtonWindow&) = delete;
  ButtonWindow& operator=(const ButtonWindow&) = delete;

  // The events that came since the last call, and those that come within `waitMs` more.
  std::vector<ButtonEvent> Take(int waitMs);

 private:
  struct Connection;
  Connection* connection_;
};

// The events of `button` alone.
std::vector<ButtonEvent> OfButton(const std::vector<ButtonEvent>& events, unsigned int button);
// The presses of `button`.
int Presses(const std::vector<ButtonEvent>& events, unsigned int button);

}  // namespace e2e
