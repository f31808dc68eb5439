// The desktop on Windows: GetCursorPos/SetCursorPos for the pointer, SendInput for the buttons and
// the wheels, SystemParametersInfoA for the screen saver. Any thread may make these calls.
#include <windows.h>

#include <memory>

#include "platform/desktop.h"
#include "platform/trace.h"

namespace platform {
namespace {

DWORD ButtonFlag(MouseButton button, bool down) {
  if (button == MouseButton::Left) return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  if (button == MouseButton::Middle) return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
  return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
}

class Win32Desktop : public Desktop {
 public:
  bool GetCursorPos(int& x, int& y) override {
    POINT point;
    if (!::GetCursorPos(&point)) return false;
    x = point.x;
    y = point.y;
    return true;
  }

  void SetCursorPos(int x, int y) override {
    // The system keeps the pointer on the screen.
    ::SetCursorPos(x, y);
    TraceDetail("desktop: pointer to (%d, %d)", x, y);
  }

  // The virtual screen: the rectangle around every monitor, whose top left corner may lie left
  // of or above the main monitor's (negative coordinates).
  bool GetDesktopSize(int& width, int& height) override {
    width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return width > 0 && height > 0;
  }

  void PlaceCursor(double across, double down) override {
    int width = 0;
    int height = 0;
    if (!GetDesktopSize(width, height)) return;
    SetCursorPos(GetSystemMetrics(SM_XVIRTUALSCREEN) + PixelOf(across, width),
                 GetSystemMetrics(SM_YVIRTUALSCREEN) + PixelOf(down, height));
  }

  void SendButton(MouseButton button, bool down) override {
    // One mouse input carrying the button flag alone: no motion, no wheel data, no extra
    // information, time 0 so that the system stamps it; it happens where the pointer is.
    SendMouse(ButtonFlag(button, down), 0);
  }

  // The wheels take fractions of WHEEL_DELTA (120) as they come: above 0 up and right.
  void Scroll(int up, int right) override {
    if (up != 0) SendMouse(MOUSEEVENTF_WHEEL, up);
    if (right != 0) SendMouse(MOUSEEVENTF_HWHEEL, right);
  }

  void SetScreenSaverActive(bool active) override {
    // Neither written to the user's profile nor announced to other programs.
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? 1 : 0, nullptr, 0);
    Trace("desktop: screen saver %s", active ? "on" : "off");
  }

 private:
  static void SendMouse(DWORD flags, int data) {
    INPUT input;
    ZeroMemory(&input, sizeof input);
    input.type = INPUT_MOUSE;
    input.mi.dx = 0;
    input.mi.dy = 0;
    input.mi.mouseData = static_cast<DWORD>(data);
    input.mi.dwFlags = flags;
    input.mi.time = 0;
    input.mi.dwExtraInfo = 0;
    const UINT sent = SendInput(1, &input, sizeof input);
    Trace("desktop: mouse flag 0x%04lx data %d, %u sent", static_cast<unsigned long>(flags), data,
          sent);
  }
};

}  // namespace

void PrepareSystemDesktop() {}

std::unique_ptr<Desktop> OpenSystemDesktop(std::string* problem) {
  if (problem) problem->clear();
  // A user32 call ahead of the first pointer move: Wine drops a SetCursorPos that comes before
  // any, and on Windows it costs nothing.
  GetDesktopWindow();
  return std::make_unique<Win32Desktop>();
}

}  // namespace platform
