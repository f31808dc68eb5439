/*
 * Carries each pointer operation over to a platform::Desktop, with the button events going through
 * one helper that sets the screen saver around them. DesktopPointerActions only borrows its
 * desktop, so whoever makes one must keep the desktop alive. SystemPointerActions adds the
 * ownership, and OpenSystemPointer returns such an object behind the plain interface.
 */
#include "pointer/pointer_actions.h"

#include <string>

#include "platform/desktop.h"
#include "platform/messages.h"

namespace {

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
  desktop_.MoveCursorBy(dx, dy);
  return 1;
}

int DesktopPointerActions::MoveCursorTo(double across, double down) {
  desktop_.PlaceCursor(across, down);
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

int DesktopPointerActions::MiddleDown() {
  return InjectButton(desktop_, platform::MouseButton::Middle, true);
}
int DesktopPointerActions::MiddleUp() {
  return InjectButton(desktop_, platform::MouseButton::Middle, false);
}
int DesktopPointerActions::Scroll(int up, int right) {
  desktop_.Scroll(up, right);
  return 0;
}

// Passes on the desktop's own answer, from which the caller learns whether events now wait for
// Flush.
bool DesktopPointerActions::DeferFlush(bool deferred) { return desktop_.DeferFlush(deferred); }
void DesktopPointerActions::Flush() { desktop_.Flush(); }

namespace {

class SystemPointerActions : public DesktopPointerActions {
 public:
  // The base is built first and takes its reference before the pointer is moved into desktop_; the
  // move changes the owner, not the object, so the reference stays good.
  explicit SystemPointerActions(std::unique_ptr<platform::Desktop> desktop)
      : DesktopPointerActions(*desktop), desktop_(std::move(desktop)) {}

 private:
  std::unique_ptr<platform::Desktop> desktop_;
};

}  // namespace

std::unique_ptr<PointerActions> OpenSystemPointer(platform::Messages* messages) {
  std::string problem;
  auto desktop = platform::OpenSystemDesktop(&problem);
  // A problem is only shown; it does not stop the pointer operations from being returned.
  if (messages && !problem.empty()) messages->Show(wxString::FromUTF8(problem));
  return std::make_unique<SystemPointerActions>(std::move(desktop));
}
