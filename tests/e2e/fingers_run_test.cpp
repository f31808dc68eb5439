// Runs of the installed program with a finger map, on the real X server with a simulated glove:
// what a window under the pointer receives for each action (the middle button, a double click,
// a drag across the open hand, the wheel's clicks against lines per second x time for a table
// of tilts, with the pointer still), and a drag let go of at Stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/init.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "pointer/feel.h"
#include "pointer/finger_store.h"
#include "tests/e2e/button_window.h"
#include "tests/e2e/glove_sample.h"
#include "tests/e2e/linked_glove.h"
#include "tests/e2e/paced_stream.h"
#include "tests/e2e/session.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::ButtonEvent;
using e2e::Sample;

constexpr int kComport = 3;
constexpr std::array<double, 5> kOpen = {0, 0, 0, 0, 0};

class FingersRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wxInitialize());
    ASSERT_NO_FATAL_FAILURE(e2e::OpenLinkedGlove(kComport, glove_));
    session_.WriteProject({{"mapped glove", 0, kComport}});
    session_.Start();
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
    session_.ClickFirstRow();
  }

  void TearDown() override {
    window_.reset();
    if (running_) StopRun();
    if (!ended_) {
      session_.x().SendDeleteWindow(session_.Frame());
      EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
    }
    ended_ = false;
    wxUninitialize();
  }

  // The run starts with the map as the file has it then; a window of the test's own then lies
  // over the screen, under the pointer, and the hand is shown open once.
  void StartRun(const FingerChange& change) {
    std::string error;
    ASSERT_TRUE(SaveFingers(1, change, error)) << error;
    const std::size_t before = glove_->commands().size();
    session_.ClickStart();
    ASSERT_TRUE(glove_->WaitForCommands(before + 1, 5000));
    running_ = true;
    window_ = std::make_unique<e2e::ButtonWindow>(std::getenv("DISPLAY"));
    session_.x().Warp(600, 400);
    Stream(0, 0, kOpen, 100, 15);
    window_->Take(100);
  }

  // Open-hand packets while Stop is clicked, so that the worker sees the stop at once.
  void StopRun() {
    EXPECT_TRUE(e2e::StopWhileLevel(session_, *glove_));
    running_ = false;
  }

  // `count` packets at `rate` a second, each at its moment; the moment of the last.
  Clock::time_point Stream(double tiltX, double tiltY, const std::array<double, 5>& bend, int rate,
                           int count) {
    return e2e::StreamAtRate(*glove_, Sample(tiltX, tiltY, bend), rate, count);
  }

  // A bend held for the glove's averaging window and a little more; what the window got.
  std::vector<ButtonEvent> Hold(const std::array<double, 5>& bend) {
    Stream(0, 0, bend, 100, 20);
    return window_->Take(300);
  }

  e2e::Session session_;
  std::unique_ptr<sim::SimGlove> glove_;
  std::unique_ptr<e2e::ButtonWindow> window_;
  bool running_ = false;
  bool ended_ = false;  // the program has ended already
};

FingerChange MapWith(int finger, FingerAction action) {
  FingerChange change;
  change.on = true;
  change.actions[finger - 1] = action;
  return change;
}

TEST_F(FingersRun, middle_pressesAndReleasesButtonTwo) {
  StartRun(MapWith(3, FingerAction::kMiddle));
  std::vector<ButtonEvent> events = Hold({0, 0, 60, 0, 0});
  ASSERT_EQ(e2e::OfButton(events, 2).size(), 1u);
  EXPECT_TRUE(events[0].press);
  events = Hold(kOpen);
  ASSERT_EQ(e2e::OfButton(events, 2).size(), 1u);
  EXPECT_FALSE(events[0].press);
  EXPECT_EQ(e2e::Presses(events, 1) + e2e::Presses(events, 3), 0);
}

TEST_F(FingersRun, double_twoClicksOfButtonOneWithinFiftyMilliseconds) {
  StartRun(MapWith(2, FingerAction::kDouble));
  std::vector<ButtonEvent> events = Hold({0, 60, 0, 0, 0});
  const std::vector<ButtonEvent> one = e2e::OfButton(events, 1);
  ASSERT_EQ(one.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(one[i].press, i % 2 == 0) << "event " << i;
  EXPECT_LE(one[3].time - one[0].time, 50u);
  EXPECT_TRUE(Hold(kOpen).empty()) << "nothing at the opening";
}

TEST_F(FingersRun, drag_buttonOneStaysDownAcrossTheOpenHand_upAtTheNextBend) {
  StartRun(MapWith(1, FingerAction::kDrag));
  std::vector<ButtonEvent> events = Hold({60, 0, 0, 0, 0});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].press && events[0].button == 1);
  EXPECT_TRUE(Hold(kOpen).empty());
  EXPECT_TRUE(session_.x().Query().left) << "held as the server sees it";
  events = Hold({60, 0, 0, 0, 0});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].press);
  EXPECT_TRUE(Hold(kOpen).empty());
  EXPECT_FALSE(session_.x().Query().left);
}

// A drag held when the program is closed, signalled or the glove pulled out: button 1 up, as
// the server sees it. (Stop cannot be clicked with the drag held: the click's own press would
// meet a button that is down.)
class FingersRunEnd : public FingersRun, public testing::WithParamInterface<const char*> {};

TEST_P(FingersRunEnd, dragHeld_buttonOneUp) {
  {
    const char* end = GetParam();
    StartRun(MapWith(1, FingerAction::kDrag));
    Hold({60, 0, 0, 0, 0});
    Hold(kOpen);
    ASSERT_TRUE(session_.x().Query().left);
    window_.reset();
    if (std::string(end) == "close") {
      session_.x().SendDeleteWindow(session_.Frame());
      EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
    } else if (std::string(end) == "SIGTERM") {
      kill(session_.program().pid(), SIGTERM);
      EXPECT_TRUE(session_.program().Wait(10000).has_value());
    } else {
      glove_->Vanish();
    }
    e2e::Pointer up = session_.x().Query();
    up.left = false;
    EXPECT_FALSE(session_.x().Await(up, 4500).left);
    running_ = false;
    ended_ = std::string(end) != "unplug";
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, FingersRunEnd, testing::Values("close", "SIGTERM", "unplug"));

// The wheel's clicks in two seconds against lines per second x time, with the default fitted
// values (dead zone 8, reach 40, curve 2) and 1 to 20 lines a second.
TEST_F(FingersRun, scroll_clicksAreLinesPerSecondTimesTime_andThePointerStays) {
  StartRun(MapWith(3, FingerAction::kScroll));
  const std::array<double, 5> bent = {0, 0, 60, 0, 0};
  Hold(bent);
  const struct {
    double tiltX, tiltY;
    unsigned int button;
    double linesPerSecond;
  } cases[] = {
      {0, 45, 5, 20},                   // the pointer would go down: scroll down
      {0, -24, 4, 1 + 19 * 0.25},       // half way up
      {30, 0, 6, 1 + 19 * 0.47265625},  // left
      {-40, 0, 7, 20},                  // right, at the reach
      {0, 6, 0, 0},                     // inside the dead zone
  };
  std::printf("tilt x  tilt y  button  lines/s  seconds  expected  clicks\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tilt " << c.tiltX << "," << c.tiltY);
    const Clock::time_point filled = Stream(c.tiltX, c.tiltY, bent, 100, 12);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    window_->Take(0);
    const e2e::Pointer from = session_.x().Query();
    const Clock::time_point end = Stream(c.tiltX, c.tiltY, bent, 100, 200);
    const double seconds = std::chrono::duration<double>(end - filled).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::vector<ButtonEvent> events = window_->Take(0);
    const e2e::Pointer to = session_.x().Query();
    const double expected = c.linesPerSecond * seconds;
    const int clicks = c.button ? e2e::Presses(events, c.button) : 0;
    std::printf("%6.0f  %6.0f  %6u  %7.2f  %7.3f  %8.1f  %6d\n", c.tiltX, c.tiltY, c.button,
                c.linesPerSecond, seconds, expected, clicks);
    if (c.button == 0) {
      EXPECT_TRUE(events.empty());
    } else {
      EXPECT_NEAR(clicks, expected, 0.1 * expected);
      EXPECT_EQ(events.size(), 2u * clicks) << "only that button, each a press and a release";
    }
    EXPECT_EQ(to.x, from.x);
    EXPECT_EQ(to.y, from.y);
    Stream(0, 0, bent, 100, 12);  // level again, still bent
    window_->Take(100);
  }
}

}  // namespace
