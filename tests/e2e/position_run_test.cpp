// Runs of the installed program in the position way, on the real X server with a simulated
// glove: a table of tilts and the pixels the pointer stands on (the centre, each reach, beyond
// it, the dead zone, a centre away from level), and the steadying's still zone with its
// defaults. The glove's feel is written to feel.ini before each run starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "pointer/feel.h"
#include "pointer/feel_store.h"
#include "tests/e2e/feel_run.h"
#include "tests/support/xvfb_server.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using e2e::Pointer;
using e2e::Sample;

class PositionRun : public e2e::FeelRun {
 protected:
  PositionRun() : FeelRun("position glove") {}

  // The pointer once it has stood still for 300 ms (a loaded machine may take the packets in
  // late); where it is after 10 s otherwise.
  Pointer AwaitStill() {
    Pointer last = session_.x().Query();
    for (int i = 0; i < 33; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const Pointer now = session_.x().Query();
      if (now == last) return now;
      last = now;
    }
    return last;
  }

  // `count` packets of the tilt, 100 a second.
  void Stream(double tiltX, double tiltY, int count) {
    const auto bytes = sim::PacketBytes(Sample(tiltX, tiltY));
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_until(next);
      EXPECT_TRUE(glove_->Send(bytes));
      next += std::chrono::milliseconds(10);
    }
  }
};

// The pixel of a fraction of the screen, as the program rounds it.
int Pixel(double fraction, int size) {
  return static_cast<int>(std::lround(fraction * (size - 1)));
}

// Reaches left 20, right 60, up 30, down 50, dead zone 4; no smoothing and no still zone, so
// that each tilt's place can be read off once the glove's averaging has taken it in.
TEST_F(PositionRun, tiltsToPlaces) {
  Feel feel;
  feel.way = Feel::Way::kPosition;
  feel.deadZone = 4;
  feel.reachLeft = 20;
  feel.reachRight = 60;
  feel.reachUp = 30;
  feel.reachDown = 50;
  feel.minCutoff = 0;
  feel.still = 0;
  StartRun(feel);
  const int width = testing_support::TestXServer().width();
  const int height = testing_support::TestXServer().height();
  const struct {
    const char* what;
    double tiltX, tiltY, across, down;
  } cases[] = {
      {"the centre", 0, 0, 0.5, 0.5},
      {"inside the dead zone", 3.5, -3.5, 0.5, 0.5},
      {"left reach", 20, 0, 0, 0.5},
      {"right reach", -60, 0, 1, 0.5},
      {"up reach", 0, -30, 0.5, 0},
      {"down reach", 0, 50, 0.5, 1},
      {"halfway left and down", 12, 27, 0.25, 0.75},
      {"beyond left and up", 45, -80, 0, 0},
      {"beyond right and down", -85, 85, 1, 1},
      {"a third of the way right", -22, 0, 0.5 + 0.5 * 18 / 56, 0.5},
  };
  std::printf("tilt x  tilt y  expected x,y  pointer x,y\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stream(c.tiltX, c.tiltY, 25);
    const Pointer expected{Pixel(c.across, width), Pixel(c.down, height), false, false};
    const Pointer at = session_.x().Await(expected);
    std::printf("%6.1f  %6.1f  %5d,%-5d  %5d,%-5d\n", c.tiltX, c.tiltY, expected.x, expected.y,
                at.x, at.y);
    EXPECT_EQ(at, expected);
  }
}

// With the steadying's defaults the pointer comes to rest at the place a held tilt points at,
// within the still zone's pixels, and a hand that then wanders by less than the still zone
// leaves it where it is.
TEST_F(PositionRun, defaults_restAtTheTiltAndHoldThroughSmallWander) {
  Feel feel;
  feel.way = Feel::Way::kPosition;
  StartRun(feel);
  const int width = testing_support::TestXServer().width();
  Stream(24, 0, 150);  // halfway to the left reach
  const Pointer rest = AwaitStill();
  const double pixelsPerDegree = (width - 1) / 2.0 / (feel.reachLeft - feel.deadZone);
  EXPECT_NEAR(rest.x, Pixel(0.25, width), feel.still * pixelsPerDegree + 1);
  for (int i = 0; i < 6; ++i) Stream(i % 2 ? 24.3 : 23.7, 0.3, 15);
  EXPECT_EQ(AwaitStill(), rest);
}

}  // namespace
