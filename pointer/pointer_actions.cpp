#include "pointer/pointer_actions.h"

#include <algorithm>
#include <climits>

#include "platform/desktop.h"

namespace {

// Position plus offset without a signed overflow: a step held at the int's limit ends at the
// limit, and the desktop keeps the pointer on the screen.
int Offset(int position, int delta) {
  const long long sum = static_cast<long long>(position) + delta;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// The screen saver is off while the button event is injected, then off after a press and on
// after a release; the setting is global, not counted per button.
int InjectButton(platform::Desktop& desktop, platform::MouseButton button, bool down) {
  desktop.SetScreenSaverActive(false);
  desktop.SendButton(button, down);
  desktop.SetScreenSaverActive(!down);
  return 0;
}

}  // namespace

int DesktopPointerActions::MoveCursorBy(int dx, int dy) {
  int x = 0;
  int y = 0;
  // Without a position there is nothing to move from.
  if (desktop_.GetCursorPos(x, y)) desktop_.SetCursorPos(Offset(x, dx), Offset(y, dy));
  return 1;
}

int DesktopPointerActions::LeftDown() {
  return InjectButton(desktop_, platform::MouseButton::Left, true);
}
int DesktopPointerActions::LeftUp() {
  return InjectButton(desktop_, platform::MouseButton::Left, false);
}
int DesktopPointerActions::RightDown() {
  return InjectButton(desktop_, platform::MouseButton::Right, true);
}
int DesktopPointerActions::RightUp() {
  return InjectButton(desktop_, platform::MouseButton::Right, false);
}

namespace {

class SystemPointerActions : public DesktopPointerActions {
 public:
  explicit SystemPointerActions(std::unique_ptr<platform::Desktop> desktop)
      : DesktopPointerActions(*desktop), desktop_(std::move(desktop)) {}

 private:
  std::unique_ptr<platform::Desktop> desktop_;
};

}  // namespace

std::unique_ptr<PointerActions> OpenSystemPointer() {
  auto desktop = platform::OpenSystemDesktop();
  return std::make_unique<SystemPointerActions>(std::move(desktop));
}
