// The virtual mouse's wheels and the virtual tablet on the guest's X server (libinput reading
// the devices), as an X client sees them: a turn of the wheel arrives as buttons 4/5 (up, down)
// and 6/7 (left, right), one click a line, and a place of the tablet puts the pointer at its
// pixel of the screen. Driven through the uinput desktop the program's runs use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/desktop_backend.h"
#include "tests/kernel/x_server_log.h"

// After the test headers: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

namespace {

using testing::ElementsAreArray;

class DevicesOnX : public testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X server";
    const int added = kernel_test::VirtualMouseAdds();
    const bool made = platform::VirtualMouseSysName().empty();
    std::string problem;
    desktop_ = platform::OpenDesktop(platform::DesktopBackend::Uinput, &problem);
    ASSERT_EQ(problem, "");
    // The process's one mouse: made by the first case, the server takes it up a while later.
    if (made) {
      ASSERT_TRUE(kernel_test::AwaitVirtualMouseAdded(added, 30000))
          << "the X server never took up the virtual mouse";
    }
    // A window over the whole screen that hears the buttons.
    const int screen = DefaultScreen(display_);
    width_ = DisplayWidth(display_, screen);
    height_ = DisplayHeight(display_, screen);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, width_, height_, 0,
                            CopyFromParent, InputOnly, CopyFromParent,
                            CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display_, window_);
    XWarpPointer(display_, None, RootWindow(display_, screen), 0, 0, 0, 0, width_ / 2, height_ / 2);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Buttons();
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // The buttons pressed on the window since the last call, until none has come for a second.
  std::vector<unsigned> Buttons() {
    std::vector<unsigned> pressed;
    auto quiet = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quiet < std::chrono::seconds(1)) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ButtonPress) pressed.push_back(event.xbutton.button);
        quiet = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pressed;
  }

  struct Where {
    int x, y;
    unsigned mask;
  };
  Where Query() {
    Window root, child;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    return {rootX, rootY, mask};
  }

  Display* display_ = nullptr;
  int width_ = 0, height_ = 0;
  Window window_ = 0;
  std::unique_ptr<platform::Desktop> desktop_;
};

// Fine steps sent close together add up to lines as the desktop's libinput takes them (it
// holds back a lone turn of less than half a line, as a wheel's jitter).
TEST_F(DevicesOnX, wheelTurns_arriveAsButtons_oneClickALine) {
  struct Turn {
    std::vector<std::pair<int, int>> scrolls;  // up, right in 1/120 lines, 10 ms apart
    std::vector<unsigned> buttons;
  };
  const std::vector<std::pair<int, int>> slowly(12, {10, 0});
  const Turn turns[] = {
      {{{120, 0}}, {4}},     {{{-360, 0}}, {5, 5, 5}},   {{{0, 120}}, {7}},
      {{{0, -240}}, {6, 6}}, {{{60, 0}, {60, 0}}, {4}},  {{{-90, 0}, {-30, 0}}, {5}},
      {slowly, {4}},         {{{240, -120}}, {4, 4, 6}},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(testing::Message()
                 << "scrolls from " << t.scrolls[0].first << ", " << t.scrolls[0].second);
    for (const auto& [up, right] : t.scrolls) {
      desktop_->Scroll(up, right);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<unsigned> seen = Buttons();
    std::sort(seen.begin(), seen.end());
    EXPECT_THAT(seen, ElementsAreArray(t.buttons));
  }
}

// The tablet's range spans the screen: each place is its pixel, whatever the pointer did before,
// and a button pressed there is the screen's.
TEST_F(DevicesOnX, tabletPlaces_putThePointerAtTheirPixels) {
  const int added = kernel_test::DeviceAdds("Trevani glove tablet");
  desktop_->PlaceCursor(0.5, 0.5);
  ASSERT_FALSE(platform::VirtualTabletSysName().empty()) << "no tablet";
  ASSERT_TRUE(kernel_test::AwaitDeviceAdded("Trevani glove tablet", added, 30000))
      << "the X server never took up the tablet";
  // What the tablet sends in its first while may be dropped: the places below come after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  struct Place {
    double across, down;
  };
  const Place places[] = {{0, 0}, {1, 1}, {0.5, 0.5}, {0.25, 0.75}, {0.9, 0.1}, {0, 1}};
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << "place " << p.across << ", " << p.down);
    desktop_->PlaceCursor(p.across, p.down);
    const int x = static_cast<int>(std::lround(p.across * (width_ - 1)));
    const int y = static_cast<int>(std::lround(p.down * (height_ - 1)));
    Where at{};
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      at = Query();
      if (std::abs(at.x - x) <= 1 && std::abs(at.y - y) <= 1) break;
    }
    EXPECT_NEAR(at.x, x, 1);
    EXPECT_NEAR(at.y, y, 1);
    std::printf("X server: tablet place (%.2f, %.2f) is pixel (%d, %d) of %dx%d\n", p.across,
                p.down, at.x, at.y, width_, height_);
  }
  desktop_->PlaceCursor(0.5, 0.5);
  desktop_->SendButton(platform::MouseButton::Left, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(Query().mask & Button1Mask);
  desktop_->SendButton(platform::MouseButton::Left, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_FALSE(Query().mask & Button1Mask);
}

}  // namespace
