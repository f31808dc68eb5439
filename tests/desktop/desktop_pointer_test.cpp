// The injection operations over the X11 desktop, against a virtual X server of the test's own
// (1280 x 1024), read back through the test's own connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/linux/desktop_backend.h"
#include "pointer/pointer_actions.h"
#include "tests/desktop/x_probe.h"
#include "tests/project/recording_messages.h"
#include "tests/support/scoped_env.h"
#include "tests/support/xvfb_server.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::PointerState;
using testing_support::RecordingMessages;
using testing_support::ScreenSaver;
using testing_support::TestXServer;
using testing_support::XProbe;

class DesktopPointerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Cases of one process share the server: start each from the server's defaults.
    probe.ReleaseButtons();
    defaults = probe.ResetScreenSaver();
    ASSERT_NE(defaults.timeout, 0) << "the server's default must differ from off";
    ASSERT_EQ(probe.width(), 1280);
    ASSERT_EQ(probe.height(), 1024);
  }
  void TearDown() override { probe.ReleaseButtons(); }

  void ExpectPointer(int x, int y, bool left = false, bool right = false) {
    const PointerState expected{x, y, left, right};
    EXPECT_EQ(probe.AwaitPointer(expected), expected);
  }
  // Off: time-out 0, the other values as they were before.
  void ExpectSaverOff(const ScreenSaver& before) {
    ScreenSaver off = before;
    off.timeout = 0;
    EXPECT_EQ(probe.AwaitScreenSaver(off), off);
  }
  void ExpectSaverOn() { EXPECT_EQ(probe.AwaitScreenSaver(defaults), defaults); }

  XProbe probe{TestXServer().display()};
  ScreenSaver defaults;
  std::unique_ptr<platform::Desktop> desktop = platform::OpenSystemDesktop();
  DesktopPointerActions actions{*desktop};
};

// --- Moves ---

struct MoveCase {
  int startX, startY;
  int dx, dy;
  int endX, endY;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << "(" << c.startX << "," << c.startY << ") by (" << c.dx << "," << c.dy << ")";
}

class DesktopMove : public DesktopPointerTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(DesktopMove, movesByOffsetKeptOnScreen) {
  const MoveCase c = GetParam();
  probe.WarpPointer(c.startX, c.startY);
  ExpectPointer(c.startX, c.startY);
  EXPECT_EQ(actions.MoveCursorBy(c.dx, c.dy), 1);
  ExpectPointer(c.endX, c.endY);
}

INSTANTIATE_TEST_SUITE_P(
    ByOffset, DesktopMove,
    testing::Values(MoveCase{640, 512, 0, 0, 640, 512}, MoveCase{640, 512, 1, 0, 641, 512},
                    MoveCase{640, 512, 0, 1, 640, 513}, MoveCase{640, 512, -1, -1, 639, 511},
                    MoveCase{640, 512, 25, -17, 665, 495}, MoveCase{640, 512, -300, 200, 340, 712},
                    MoveCase{640, 512, 639, 511, 1279, 1023}, MoveCase{640, 512, -640, -512, 0, 0},
                    MoveCase{0, 0, 0, 0, 0, 0}, MoveCase{1279, 1023, 0, 0, 1279, 1023}));

INSTANTIATE_TEST_SUITE_P(
    AtEdges, DesktopMove,
    testing::Values(MoveCase{5, 5, -10, 0, 0, 5}, MoveCase{5, 5, 0, -10, 5, 0},
                    MoveCase{1275, 1020, 10, 0, 1279, 1020},
                    MoveCase{1275, 1020, 0, 10, 1275, 1023}, MoveCase{0, 0, -1, -1, 0, 0},
                    MoveCase{1279, 1023, 1, 1, 1279, 1023}, MoveCase{1279, 0, 20, -20, 1279, 0},
                    MoveCase{0, 1023, -20, 20, 0, 1023},
                    // Past 32767 a position would wrap on the wire and land on the other side.
                    MoveCase{1275, 1020, 40000, 0, 1279, 1020}, MoveCase{5, 5, -40000, 0, 0, 5},
                    MoveCase{5, 5, 0, 40000, 5, 1023}, MoveCase{5, 5, 0, -40000, 5, 0},
                    MoveCase{5, 5, 65536, 65536, 1279, 1023},
                    // Steps held at the int's limits (an infinite tilt) must not overflow.
                    MoveCase{100, 100, INT_MAX, INT_MAX, 1279, 1023},
                    MoveCase{100, 100, INT_MIN, INT_MIN, 0, 0}));

TEST_F(DesktopPointerTest, MoveCursorBy_repeated_adds) {
  probe.WarpPointer(100, 100);
  for (int i = 0; i < 10; ++i) actions.MoveCursorBy(-3, 4);
  ExpectPointer(70, 140);
}

TEST_F(DesktopPointerTest, MoveCursorBy_leavesScreenSaverAndButtons) {
  probe.WarpPointer(100, 100);
  actions.MoveCursorBy(7, 7);
  ExpectSaverOn();
  ExpectPointer(107, 107);
}

TEST_F(DesktopPointerTest, SystemPointer_movesOnItsOwnConnection) {
  probe.WarpPointer(200, 300);
  RecordingMessages messages;
  std::unique_ptr<PointerActions> pointer = OpenSystemPointer(&messages);
  EXPECT_EQ(pointer->MoveCursorBy(-10, 10), 1);
  ExpectPointer(190, 310);
  EXPECT_TRUE(messages.shown.empty());
}

// The kernel's virtual mouse chosen where it cannot be made (these machines have no
// /dev/uinput): the message gives the system's reason and the fix, and the run's pointer goes
// through the X display when there is one.
TEST_F(DesktopPointerTest, VirtualMouseCannotBeMade_saysWhyAndHow_thenTakesTheXDisplay) {
  std::string reason;
  if (platform::ProbeUinput(reason)) GTEST_SKIP() << "/dev/uinput opens here";
  probe.WarpPointer(200, 300);
  std::string problem;
  std::unique_ptr<platform::Desktop> fallback =
      platform::OpenDesktop(platform::DesktopBackend::Uinput, &problem);
  EXPECT_THAT(problem, HasSubstr("The pointer cannot be moved: /dev/uinput cannot be opened (" +
                                 reason + ")"));
  EXPECT_THAT(problem, HasSubstr("60-trevani-uinput.rules"));
  EXPECT_THAT(problem, HasSubstr("zervo-project check"));
  EXPECT_THAT(problem, HasSubstr("goes through the X server"));
  DesktopPointerActions fallbackActions(*fallback);
  fallbackActions.MoveCursorBy(7, -3);
  fallbackActions.LeftDown();
  ExpectPointer(207, 297, true);
  fallbackActions.LeftUp();

  // No X display either: the same reason, no word of the X server, and nothing moves.
  testing_support::ScopedEnv env;
  env.Unset("DISPLAY");
  std::unique_ptr<platform::Desktop> none =
      platform::OpenDesktop(platform::DesktopBackend::Uinput, &problem);
  EXPECT_THAT(problem, HasSubstr("/dev/uinput cannot be opened (" + reason + ")"));
  EXPECT_THAT(problem, Not(HasSubstr("X server")));
  none->MoveCursorBy(5, 5);
  ExpectPointer(207, 297);
}

TEST_F(DesktopPointerTest, OpenSystemDesktop_eachCallOwnsItsConnection) {
  std::unique_ptr<platform::Desktop> other = platform::OpenSystemDesktop();
  desktop.reset();  // closing one connection leaves the other working
  probe.WarpPointer(50, 60);
  int x = -1;
  int y = -1;
  ASSERT_TRUE(other->GetCursorPos(x, y));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  other->SetCursorPos(70, 80);
  ExpectPointer(70, 80);
}

// Relative moves and the other requests share one connection: the server must get them in the
// order of the calls, or a step would start from the wrong place.
TEST_F(DesktopPointerTest, MovesAndPositionsKeepTheirOrder) {
  for (int round = 0; round < 20; ++round) {
    desktop->SetCursorPos(100 + round, 100);
    desktop->MoveCursorBy(5, 0);
    desktop->SetCursorPos(200, 200 + round);
    desktop->MoveCursorBy(0, 7);
  }
  ExpectPointer(200, 226);
  desktop->MoveCursorBy(-50, 0);
  desktop->SendButton(platform::MouseButton::Left, true);
  ExpectPointer(150, 226, true);
  desktop->SendButton(platform::MouseButton::Left, false);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(desktop->GetCursorPos(x, y));
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 226);
}

// A server without XTest: the pointer calls send nothing, and the connection stays usable for
// the pointer's position and the screen saver.
TEST_F(DesktopPointerTest, ServerWithoutXTest_movesNothingAndKeepsTheConnection) {
  testing_support::XvfbServer bare(640, 480, {"-extension", "XTEST"});
  testing_support::ScopedEnv env("DISPLAY", bare.display());
  XProbe bareProbe(bare.display());
  bareProbe.WarpPointer(30, 40);
  std::unique_ptr<platform::Desktop> noXTest = platform::OpenSystemDesktop();
  for (int i = 0; i < 3; ++i) {
    noXTest->MoveCursorBy(5, 5);
    noXTest->SendButton(platform::MouseButton::Left, true);
    noXTest->SendButton(platform::MouseButton::Left, false);
  }
  int x = 0;
  int y = 0;
  ASSERT_TRUE(noXTest->GetCursorPos(x, y));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  ScreenSaver off = bareProbe.GetScreenSaver();
  off.timeout = 0;  // the other values kept
  noXTest->SetScreenSaverActive(false);
  EXPECT_EQ(bareProbe.AwaitScreenSaver(off).timeout, 0);
  EXPECT_EQ(bareProbe.Pointer(), (PointerState{30, 40, false, false}));

  // A run there says once that the pointer cannot be moved, and why.
  RecordingMessages messages;
  std::unique_ptr<PointerActions> pointer = OpenSystemPointer(&messages);
  pointer->MoveCursorBy(5, 5);
  pointer->LeftDown();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], "The pointer cannot be moved: the X display \"" + bare.display() +
                                   "\" does not take pointer events from programs (it has no "
                                   "XTest extension).");
}

// --- Buttons and the screen saver ---

enum class Op { LeftDown, LeftUp, RightDown, RightUp, Move };

struct ButtonStep {
  Op op;
  bool left, right;  // buttons held by the server afterwards
  bool saverOn;      // screen saver afterwards
};

struct ButtonCase {
  const char* name;
  std::vector<ButtonStep> steps;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class DesktopButtons : public DesktopPointerTest, public testing::WithParamInterface<ButtonCase> {
 protected:
  int Run(Op op) {
    switch (op) {
      case Op::LeftDown:
        return actions.LeftDown();
      case Op::LeftUp:
        return actions.LeftUp();
      case Op::RightDown:
        return actions.RightDown();
      case Op::RightUp:
        return actions.RightUp();
      case Op::Move:
        return actions.MoveCursorBy(5, 5);
    }
    return -1;
  }
};

TEST_P(DesktopButtons, changeServerStateAndScreenSaver) {
  const ButtonCase& c = GetParam();
  probe.WarpPointer(400, 300);
  int x = 400;
  int y = 300;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const ButtonStep& s = c.steps[i];
    EXPECT_EQ(Run(s.op), s.op == Op::Move ? 1 : 0);
    if (s.op == Op::Move) {
      x += 5;
      y += 5;
    }
    // Buttons go down and up where the pointer is, without moving it.
    ExpectPointer(x, y, s.left, s.right);
    if (s.saverOn)
      ExpectSaverOn();
    else
      ExpectSaverOff(defaults);
  }
}

const ButtonCase kButtonCases[] = {
    {"left", {{Op::LeftDown, true, false, false}, {Op::LeftUp, false, false, true}}},
    {"right", {{Op::RightDown, false, true, false}, {Op::RightUp, false, false, true}}},
    // The saver is global: a release switches it on although the other button is held.
    {"leftRightLeftUp_onWhileRightHeld",
     {{Op::LeftDown, true, false, false},
      {Op::RightDown, true, true, false},
      {Op::LeftUp, false, true, true},
      {Op::RightUp, false, false, true}}},
    {"rightLeftRightUp_onWhileLeftHeld",
     {{Op::RightDown, false, true, false},
      {Op::LeftDown, true, true, false},
      {Op::RightUp, true, false, true},
      {Op::LeftUp, false, false, true}}},
    // A press never released keeps the saver off, also across moves.
    {"pressedNeverReleased_staysOff",
     {{Op::LeftDown, true, false, false},
      {Op::Move, true, false, false},
      {Op::Move, true, false, false}}},
    {"moveOnly_saverUntouched", {{Op::Move, false, false, true}}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, DesktopButtons, testing::ValuesIn(kButtonCases),
                         [](const testing::TestParamInfo<ButtonCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(DesktopPointerTest, LeftDown_keepsTheOtherSaverValues_releaseGivesDefaults) {
  const ScreenSaver user{300, 120, XProbe::DontPreferBlankingValue(),
                         XProbe::DontAllowExposuresValue()};
  probe.SetScreenSaver(user);
  ASSERT_EQ(probe.GetScreenSaver(), user);
  EXPECT_EQ(actions.LeftDown(), 0);
  ExpectSaverOff(user);
  EXPECT_EQ(actions.LeftUp(), 0);
  ExpectSaverOn();  // nothing restores the user's own setting
}

TEST_F(DesktopPointerTest, LeftDownUp_saverOffBefore_onAfterwards) {
  ScreenSaver off = defaults;
  off.timeout = 0;
  probe.SetScreenSaver(off);
  actions.LeftDown();
  ExpectSaverOff(defaults);
  actions.LeftUp();
  ExpectSaverOn();
}

// --- No display ---

// A display number that no server of this machine serves.
std::string AbsentDisplay() {
  for (int n = 4000;; ++n) {
    struct stat st;
    if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0)
      return ":" + std::to_string(n);
  }
}

enum class NoDisplay { Unset, Empty, Absent };

const char* Name(NoDisplay d) {
  switch (d) {
    case NoDisplay::Unset:
      return "unset";
    case NoDisplay::Empty:
      return "empty";
    case NoDisplay::Absent:
      return "absent";
  }
  return "";
}
void PrintTo(NoDisplay d, std::ostream* os) { *os << Name(d); }

class DesktopWithoutDisplay : public DesktopPointerTest,
                              public testing::WithParamInterface<NoDisplay> {
 protected:
  void SetUp() override {
    DesktopPointerTest::SetUp();
    switch (GetParam()) {
      case NoDisplay::Unset:
        env.Unset("DISPLAY");
        break;
      case NoDisplay::Empty:
        env.Set("DISPLAY", "");
        break;
      case NoDisplay::Absent:
        env.Set("DISPLAY", AbsentDisplay());
        break;
    }
  }
  testing_support::ScopedEnv env;
};

TEST_P(DesktopWithoutDisplay, everyOperationDoesNothing) {
  probe.WarpPointer(321, 123);
  std::unique_ptr<platform::Desktop> none = platform::OpenSystemDesktop();
  ASSERT_NE(none, nullptr);
  int x = -7;
  int y = -7;
  EXPECT_FALSE(none->GetCursorPos(x, y));
  none->SetCursorPos(10, 10);
  none->SendButton(platform::MouseButton::Left, true);
  none->SendButton(platform::MouseButton::Right, true);
  none->SetScreenSaverActive(false);

  DesktopPointerActions noneActions(*none);
  std::unique_ptr<PointerActions> system = OpenSystemPointer();
  for (PointerActions* a : {static_cast<PointerActions*>(&noneActions), system.get()}) {
    EXPECT_EQ(a->MoveCursorBy(5, 5), 1);
    EXPECT_EQ(a->LeftDown(), 0);
    EXPECT_EQ(a->RightDown(), 0);
    EXPECT_EQ(a->MoveCursorBy(INT_MAX, INT_MIN), 1);
    EXPECT_EQ(a->LeftUp(), 0);
    EXPECT_EQ(a->RightUp(), 0);
    EXPECT_EQ(a->LeftDown(), 0);
  }
  // The real server saw none of it.
  ExpectPointer(321, 123);
  ExpectSaverOn();
}

TEST_P(DesktopWithoutDisplay, aRunSaysOnceThatThePointerCannotBeMoved) {
  RecordingMessages messages;
  std::unique_ptr<PointerActions> pointer = OpenSystemPointer(&messages);
  pointer->MoveCursorBy(5, 5);
  pointer->LeftDown();
  pointer->LeftUp();
  ASSERT_EQ(messages.shown.size(), 1u);
  if (GetParam() == NoDisplay::Absent)
    EXPECT_EQ(messages.shown[0], "The pointer cannot be moved: the X display \"" +
                                     std::string(std::getenv("DISPLAY")) + "\" cannot be opened.");
  else
    EXPECT_EQ(messages.shown[0],
              "The pointer cannot be moved: there is no X display (DISPLAY is not set) and no "
              "other way to the desktop.");
}

INSTANTIATE_TEST_SUITE_P(Display, DesktopWithoutDisplay,
                         testing::Values(NoDisplay::Unset, NoDisplay::Empty, NoDisplay::Absent),
                         [](const testing::TestParamInfo<NoDisplay>& info) {
                           return std::string(Name(info.param));
                         });

}  // namespace
