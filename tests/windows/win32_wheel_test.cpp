// The wheels and the middle button of the Win32 desktop under Wine, as a window sees them: a
// plain window of the test lies under the pointer and keeps the focus, and records the wheel
// messages with their deltas and the middle button's presses and releases that the desktop's
// SendInput calls bring it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/desktop.h"
#include "tests/windows/plain_window.h"

namespace {

// One message the window received, as far as these cases look at it.
struct Seen {
  UINT message = 0;
  int delta = 0;  // wheel messages only
};

bool operator==(const Seen& a, const Seen& b) {
  return a.message == b.message && a.delta == b.delta;
}

const char* MessageName(UINT message) {
  switch (message) {
    case WM_MOUSEWHEEL:
      return "WM_MOUSEWHEEL";
    case WM_MOUSEHWHEEL:
      return "WM_MOUSEHWHEEL";
    case WM_MBUTTONDOWN:
      return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP:
      return "WM_MBUTTONUP";
    case WM_LBUTTONDOWN:
      return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP:
      return "WM_LBUTTONUP";
    case WM_RBUTTONDOWN:
      return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP:
      return "WM_RBUTTONUP";
    default:
      return "another message";
  }
}

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  out << MessageName(seen.message);
  if (seen.message == WM_MOUSEWHEEL || seen.message == WM_MOUSEHWHEEL) out << " " << seen.delta;
  return out;
}

std::vector<Seen>* g_seen = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (g_seen) g_seen->push_back({message, GET_WHEEL_DELTA_WPARAM(wParam)});
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      if (g_seen) g_seen->push_back({message, 0});
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

const char kClassName[] = "TrevaniWheelRecorder";

class WineWheel : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "Wine needs an X server: set DISPLAY";
    ASSERT_TRUE(wine_test::RegisterPlainWindowClass(kClassName, RecordingProc))
        << "RegisterClass: " << GetLastError();
    window_ =
        CreateWindowExA(WS_EX_TOPMOST, kClassName, "Wheel recorder", WS_POPUP | WS_VISIBLE, 100,
                        100, 400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr) << "CreateWindowEx: " << GetLastError();
    SetForegroundWindow(window_);
    SetFocus(window_);
    UpdateWindow(window_);
    desktop_ = platform::OpenSystemDesktop();
    ASSERT_TRUE(desktop_);
    desktop_->SetCursorPos(300, 250);
    // Whatever the window's appearance brought is not part of a case.
    Pump(300);
    g_seen = &seen_;
    seen_.clear();
  }

  void TearDown() override {
    g_seen = nullptr;
    if (window_) DestroyWindow(window_);
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
  }

  // Delivers the window's messages for `ms` milliseconds.
  static void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      Sleep(5);
    } while (GetTickCount() - start < ms);
  }

  // Delivers messages until `count` have been recorded (a generous wait at most), then a little
  // longer so that one too many would be seen as well.
  void AwaitSeen(size_t count) {
    const DWORD start = GetTickCount();
    while (seen_.size() < count && GetTickCount() - start < 5000) Pump(10);
    Pump(200);
  }

  HWND window_ = nullptr;
  std::unique_ptr<platform::Desktop> desktop_;
  std::vector<Seen> seen_;
};

// Whole lines and fractions of WHEEL_DELTA arrive as sent: up and right positive, one message
// a wheel, none for a wheel not turned.
TEST_F(WineWheel, scroll_arrivesAsWheelMessagesWithTheDeltaAndSignSent) {
  const struct {
    int up, right;
    std::vector<Seen> expected;
  } cases[] = {
      {WHEEL_DELTA, 0, {{WM_MOUSEWHEEL, WHEEL_DELTA}}},
      {-WHEEL_DELTA, 0, {{WM_MOUSEWHEEL, -WHEEL_DELTA}}},
      {3 * WHEEL_DELTA, 0, {{WM_MOUSEWHEEL, 3 * WHEEL_DELTA}}},
      {40, 0, {{WM_MOUSEWHEEL, 40}}},
      {-1, 0, {{WM_MOUSEWHEEL, -1}}},
      {0, WHEEL_DELTA, {{WM_MOUSEHWHEEL, WHEEL_DELTA}}},
      {0, -WHEEL_DELTA, {{WM_MOUSEHWHEEL, -WHEEL_DELTA}}},
      {0, 30, {{WM_MOUSEHWHEEL, 30}}},
      {0, -90, {{WM_MOUSEHWHEEL, -90}}},
      {-60, 2 * WHEEL_DELTA, {{WM_MOUSEWHEEL, -60}, {WM_MOUSEHWHEEL, 2 * WHEEL_DELTA}}},
      {0, 0, {}},
  };
  for (const auto& c : cases) {
    seen_.clear();
    desktop_->Scroll(c.up, c.right);
    AwaitSeen(c.expected.size());
    EXPECT_EQ(seen_, c.expected) << "Scroll(" << c.up << ", " << c.right << ")";
  }
}

// The middle button presses and releases at the window under the pointer, and only it.
TEST_F(WineWheel, middleButton_pressesAndReleasesAtTheWindow) {
  desktop_->SendButton(platform::MouseButton::Middle, true);
  AwaitSeen(1);
  EXPECT_EQ(seen_, (std::vector<Seen>{{WM_MBUTTONDOWN, 0}}));
  EXPECT_NE(GetAsyncKeyState(VK_MBUTTON) & 0x8000, 0) << "held after the press";

  desktop_->SendButton(platform::MouseButton::Middle, false);
  AwaitSeen(2);
  EXPECT_EQ(seen_, (std::vector<Seen>{{WM_MBUTTONDOWN, 0}, {WM_MBUTTONUP, 0}}));
  EXPECT_EQ(GetAsyncKeyState(VK_MBUTTON) & 0x8000, 0) << "not held after the release";
}

// A wheel turned while the middle button is held: both reach the window in the order sent.
TEST_F(WineWheel, scrollWhileMiddleHeld_arrivesInOrder) {
  desktop_->SendButton(platform::MouseButton::Middle, true);
  desktop_->Scroll(-WHEEL_DELTA, 0);
  desktop_->SendButton(platform::MouseButton::Middle, false);
  AwaitSeen(3);
  EXPECT_EQ(seen_, (std::vector<Seen>{
                       {WM_MBUTTONDOWN, 0}, {WM_MOUSEWHEEL, -WHEEL_DELTA}, {WM_MBUTTONUP, 0}}));
}

}  // namespace
