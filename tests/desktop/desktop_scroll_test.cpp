// The middle button and the wheels over the X11 desktop, against a virtual X server of the
// test's own: what a window under the pointer receives, and the rest of a line carried to the
// next call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "pointer/pointer_actions.h"
#include "tests/e2e/button_window.h"
#include "tests/support/xvfb_server.h"

namespace {

using e2e::ButtonEvent;

class DesktopScroll : public testing::Test {
 protected:
  // Clicks of each wheel button (4 up, 5 down, 6 left, 7 right) that the calls gave.
  std::vector<int> Clicks(const std::vector<ButtonEvent>& events) {
    return {e2e::Presses(events, 4), e2e::Presses(events, 5), e2e::Presses(events, 6),
            e2e::Presses(events, 7)};
  }

  const char* display = testing_support::TestXServer().display().c_str();
  e2e::ButtonWindow window{display};
  std::unique_ptr<platform::Desktop> desktop = platform::OpenSystemDesktop();
  DesktopPointerActions actions{*desktop};
};

TEST_F(DesktopScroll, wholeLinesAreClicks_theRestIsCarried) {
  const struct {
    std::vector<std::pair<int, int>> calls;  // up, right in 1/120 lines
    std::vector<int> clicks;                 // of buttons 4, 5, 6, 7
  } cases[] = {
      {{{120, 0}}, {1, 0, 0, 0}},
      {{{-360, 0}}, {0, 3, 0, 0}},
      {{{0, 240}}, {0, 0, 0, 2}},
      {{{0, -120}}, {0, 0, 1, 0}},
      {{{60, 0}, {59, 0}}, {0, 0, 0, 0}},
      {{{1, 0}}, {1, 0, 0, 0}},  // the 119 carried from the case before make a line
      {{{-100, -100}, {-100, -100}}, {0, 1, 1, 0}},
      {{{80, 80}, {80, 80}, {80, 80}}, {1, 0, 0, 1}},  // from -80 carried, each way
  };
  for (const auto& c : cases) {
    for (const auto& [up, right] : c.calls) actions.Scroll(up, right);
    const std::vector<ButtonEvent> events = window.Take(200);
    EXPECT_EQ(Clicks(events), c.clicks) << "after " << c.calls.size() << " calls, first "
                                        << c.calls[0].first << "," << c.calls[0].second;
    EXPECT_EQ(events.size(), 2u * (c.clicks[0] + c.clicks[1] + c.clicks[2] + c.clicks[3]));
  }
}

TEST_F(DesktopScroll, middle_isButtonTwo) {
  actions.MiddleDown();
  actions.MiddleUp();
  const std::vector<ButtonEvent> events = window.Take(200);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].button, 2u);
  EXPECT_TRUE(events[0].press);
  EXPECT_EQ(events[1].button, 2u);
  EXPECT_FALSE(events[1].press);
}

}  // namespace
