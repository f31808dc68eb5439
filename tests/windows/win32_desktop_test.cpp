// The Win32 desktop and the injection operations on it, under Wine on an X server (Xvfb):
// pointer moves are checked on the X server itself (with xdotool), button events through the
// system's own key state (Wine keeps injected buttons to itself), the screen saver through
// SPI_GETSCREENSAVEACTIVE.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "platform/desktop.h"
#include "pointer/pointer_actions.h"
#include "tests/windows/unix_command.h"

namespace {

struct Point {
  int x = -1;
  int y = -1;
};

bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

// Runs xdotool on the X server and returns the values of its --shell output.
std::string Xdotool(const std::string& arguments) {
  int status = -1;
  std::string output;
  if (!wine_test::RunUnixCommand("xdotool " + arguments, status, output) || status != 0)
    ADD_FAILURE() << "xdotool " << arguments << ": " << output;
  return output;
}

int ShellValue(const std::string& output, const std::string& name) {
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, name.size() + 1, name + "=") == 0)
      return std::atoi(line.c_str() + name.size() + 1);
  ADD_FAILURE() << "no " << name << " in: " << output;
  return -1;
}

// Where the X server has the pointer.
Point XPointer() {
  const std::string output = Xdotool("getmouselocation --shell");
  return {ShellValue(output, "X"), ShellValue(output, "Y")};
}

bool ButtonHeld(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

bool ScreenSaverActive() {
  BOOL active = FALSE;
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
  return active != FALSE;
}

class WineDesktop : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "Wine needs an X server: set DISPLAY";
    desktop_ = platform::OpenSystemDesktop();
    actions_ = std::make_unique<DesktopPointerActions>(*desktop_);
  }
  void TearDown() override {
    // Nothing stays pressed for the next case.
    if (actions_) {
      if (ButtonHeld(VK_LBUTTON)) actions_->LeftUp();
      if (ButtonHeld(VK_RBUTTON)) actions_->RightUp();
    }
  }

  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<PointerActions> actions_;
};

// ---- pointer ---------------------------------------------------------------------------------

struct Step {
  int dx;
  int dy;
};

TEST_F(WineDesktop, moveCursorBy_movesXPointerByExactlyTheStep) {
  desktop_->SetCursorPos(600, 500);
  ASSERT_EQ(XPointer(), (Point{600, 500}));
  const Step steps[] = {{0, 0}, {20, 0}, {-20, 0}, {0, 20}, {0, -3}, {7, -11}, {-3, 3}};
  Point expected{600, 500};
  for (const Step& step : steps) {
    EXPECT_EQ(actions_->MoveCursorBy(step.dx, step.dy), 1);
    expected = {expected.x + step.dx, expected.y + step.dy};
    EXPECT_EQ(XPointer(), expected) << "after a step of " << step.dx << ", " << step.dy;
    Point seen;
    ASSERT_TRUE(desktop_->GetCursorPos(seen.x, seen.y));
    EXPECT_EQ(seen, expected) << "GetCursorPos";
  }
}

// The system keeps the pointer on the screen: a step past an edge stops at it.
TEST_F(WineDesktop, stepPastEdge_stopsAtEdge) {
  const std::string geometry = Xdotool("getdisplaygeometry --shell");
  const int width = ShellValue(geometry, "WIDTH");
  const int height = ShellValue(geometry, "HEIGHT");
  desktop_->SetCursorPos(5, 5);
  actions_->MoveCursorBy(-20, -20);
  EXPECT_EQ(XPointer(), (Point{0, 0}));
  desktop_->SetCursorPos(width - 5, height - 5);
  actions_->MoveCursorBy(20, 20);
  EXPECT_EQ(XPointer(), (Point{width - 1, height - 1}));
}

// A place of the whole desktop, as fractions of it, lands on the pixel the fractions give of
// the virtual screen, its edges and corners included; beyond them it stays at the edge.
TEST_F(WineDesktop, moveCursorTo_placesThePointerOnTheVirtualScreen) {
  const std::string geometry = Xdotool("getdisplaygeometry --shell");
  const int width = ShellValue(geometry, "WIDTH");
  const int height = ShellValue(geometry, "HEIGHT");
  const struct {
    double across, down;
    Point expected;
  } cases[] = {
      {0.5, 0.5, {(width - 1 + 1) / 2, (height - 1 + 1) / 2}},
      {0, 0, {0, 0}},
      {1, 1, {width - 1, height - 1}},
      {0.25,
       0.75,
       {static_cast<int>((width - 1) * 0.25 + 0.5), static_cast<int>((height - 1) * 0.75 + 0.5)}},
      {-0.5, 1.5, {0, height - 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(actions_->MoveCursorTo(c.across, c.down), 1);
    EXPECT_EQ(XPointer(), c.expected) << "at " << c.across << ", " << c.down;
  }
}

// ---- buttons and the screen saver ------------------------------------------------------------

TEST_F(WineDesktop, buttons_pressAndRelease_andSwitchScreenSaver) {
  desktop_->SetScreenSaverActive(true);
  const Point before = XPointer();

  EXPECT_EQ(actions_->LeftDown(), 0);
  EXPECT_TRUE(ButtonHeld(VK_LBUTTON));
  EXPECT_FALSE(ButtonHeld(VK_RBUTTON));
  EXPECT_FALSE(ScreenSaverActive()) << "off while a button is held";

  EXPECT_EQ(actions_->LeftUp(), 0);
  EXPECT_FALSE(ButtonHeld(VK_LBUTTON));
  EXPECT_TRUE(ScreenSaverActive()) << "on after the release";

  EXPECT_EQ(actions_->RightDown(), 0);
  EXPECT_TRUE(ButtonHeld(VK_RBUTTON));
  EXPECT_FALSE(ButtonHeld(VK_LBUTTON));
  EXPECT_FALSE(ScreenSaverActive());

  EXPECT_EQ(actions_->RightUp(), 0);
  EXPECT_FALSE(ButtonHeld(VK_RBUTTON));
  EXPECT_TRUE(ScreenSaverActive());

  EXPECT_EQ(XPointer(), before) << "a button event carries no motion";
}

// The setting is not counted per button: a release switches it on while the other is held.
TEST_F(WineDesktop, releaseWhileOtherButtonHeld_switchesScreenSaverOn) {
  actions_->LeftDown();
  actions_->RightDown();
  actions_->LeftUp();
  EXPECT_TRUE(ButtonHeld(VK_RBUTTON));
  EXPECT_TRUE(ScreenSaverActive());
  actions_->RightUp();
}

// Nothing remembers the user's setting: off before, on after a press and a release.
TEST_F(WineDesktop, screenSaverOffBefore_isOnAfterPressAndRelease) {
  desktop_->SetScreenSaverActive(false);
  ASSERT_FALSE(ScreenSaverActive());
  actions_->LeftDown();
  actions_->LeftUp();
  EXPECT_TRUE(ScreenSaverActive());
}

// A button pressed and never released leaves the screen saver off.
TEST_F(WineDesktop, buttonNeverReleased_leavesScreenSaverOff) {
  desktop_->SetScreenSaverActive(true);
  actions_->RightDown();
  EXPECT_FALSE(ScreenSaverActive());
}

}  // namespace
