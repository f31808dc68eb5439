// Runs of the installed program in the fitted way, on the real X server with a simulated glove:
// the distance a tilt moves the pointer in two seconds against speed x time, at 50, 100 and 500
// packets a second; the dead zone, a centre, a reach of each direction, the carried fraction of
// a pixel and a silent stream. The glove's feel is written to feel.ini before each run starts.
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
#include "tests/e2e/paced_stream.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Pointer;
using e2e::Sample;
using testing::ElementsAre;

// The values of most cases: speeds that stay on the screen for two seconds.
Feel TableFeel() {
  Feel feel;
  feel.way = Feel::Way::kFitted;
  feel.slowest = 20;
  feel.fastest = 400;
  return feel;
}

class FittedRun : public e2e::FeelRun {
 protected:
  FittedRun() : FeelRun("fitted glove") {}

  // `count` packets of the tilt at `rate` a second, each at its moment; the moment of the last.
  Clock::time_point Stream(double tiltX, double tiltY, int rate, int count) {
    return e2e::StreamAtRate(*glove_, Sample(tiltX, tiltY), rate, count);
  }

  struct Travel {
    int dx, dy;
    double seconds;  // from the last packet before the measure to the last of it
  };
  // Fills the glove's averaging window with the tilt (the pointer starts moving), lets the
  // worker take it in, then streams it for `seconds` more and says how far the pointer went in
  // that time. The first measured packet is paced from the last filling one.
  Travel Measure(double tiltX, double tiltY, int rate, double seconds, int startX, int startY) {
    session_.x().Warp(startX, startY);
    const Clock::time_point filled = Stream(tiltX, tiltY, rate, 12);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // less than the longest step
    const Pointer from = session_.x().Query();
    const Clock::time_point end =
        Stream(tiltX, tiltY, rate, static_cast<int>(std::lround(seconds * rate)));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const Pointer to = session_.x().Query();
    return {to.x - from.x, to.y - from.y, std::chrono::duration<double>(end - filled).count()};
  }
};

// Within 5 % of speed x time, and one pixel for the fractions carried at either end.
double Tolerance(double expected) { return 0.05 * std::fabs(expected) + 1; }

TEST_F(FittedRun, distanceInTwoSeconds_isSpeedTimesTime_atEveryPacketRate) {
  const Feel feel = TableFeel();
  StartRun(feel);
  std::printf("tilt  packets/s  speed px/s  seconds  expected px  moved px  error %%\n");
  for (double tilt : {12.0, 20.0, 30.0, 45.0}) {
    for (int rate : {50, 100, 500}) {
      SCOPED_TRACE(testing::Message() << "tilt " << tilt << " at " << rate << " packets/s");
      // A positive angle[0] moves left: from the right of the screen.
      const Travel travel = Measure(tilt, 0, rate, 2.0, 1200, 512);
      const double speed = FittedSpeed(feel, tilt, feel.reachLeft);
      const double expected = -speed * travel.seconds;
      std::printf("%4.0f  %9d  %10.1f  %7.3f  %11.1f  %8d  %7.2f\n", tilt, rate, speed,
                  travel.seconds, expected, travel.dx, 100 * (travel.dx - expected) / expected);
      EXPECT_NEAR(travel.dx, expected, Tolerance(expected));
      EXPECT_EQ(travel.dy, 0);
    }
  }
}

// Inside the dead zone nothing moves; a centre of (20, 0) makes 25 degrees move as 5 do
// around level, and 20 degrees (the resting hand) move nothing.
TEST_F(FittedRun, deadZoneAndCentre) {
  Feel feel = TableFeel();
  StartRun(feel);
  Travel still = Measure(7.5, -7.5, 100, 1.0, 640, 512);
  EXPECT_EQ(still.dx, 0);
  EXPECT_EQ(still.dy, 0);
  StopRun();

  feel.deadZone = 3;
  feel.centreX = 20;
  StartRun(feel);
  const Travel shifted = Measure(25, 0, 100, 2.0, 1200, 512);
  const double expected = -FittedSpeed(feel, 5, feel.reachLeft) * shifted.seconds;
  std::printf("centre 20: 25 degrees moved %d px in %.3f s, expected %.1f\n", shifted.dx,
              shifted.seconds, expected);
  EXPECT_NEAR(shifted.dx, expected, Tolerance(expected));
  still = Measure(20, 0, 100, 1.0, 640, 512);
  EXPECT_EQ(still.dx, 0) << "the resting hand";
}

// Each direction by its own reach: 30 degrees reach the fastest speed to the left (reach 20)
// but not to the right (reach 60).
TEST_F(FittedRun, asymmetricReach) {
  Feel feel = TableFeel();
  feel.reachLeft = 20;
  feel.reachRight = 60;
  StartRun(feel);
  const Travel left = Measure(30, 0, 100, 1.5, 1200, 512);
  const Travel right = Measure(-30, 0, 100, 1.5, 80, 512);
  const double leftExpected = -feel.fastest * left.seconds;
  const double rightExpected = FittedSpeed(feel, 30, 60) * right.seconds;
  std::printf("30 degrees left %d px (expected %.1f), right %d px (expected %.1f)\n", left.dx,
              leftExpected, right.dx, rightExpected);
  EXPECT_NEAR(left.dx, leftExpected, Tolerance(leftExpected));
  EXPECT_NEAR(right.dx, rightExpected, Tolerance(rightExpected));
}

// Just outside the dead zone at the slowest speed each packet is a fiftieth of a pixel at 500
// packets a second: the carried fractions still add up to the distance.
TEST_F(FittedRun, slowestSpeedJustOutsideTheDeadZone_stillMoves) {
  Feel feel;
  feel.way = Feel::Way::kFitted;  // the defaults: 10 to 1000 px/s beyond 8 degrees
  StartRun(feel);
  const Travel travel = Measure(0, 9, 500, 2.0, 640, 300);
  const double expected = FittedSpeed(feel, 9, feel.reachDown) * travel.seconds;
  std::printf("9 degrees down at 500 packets/s: %d px in %.3f s, expected %.1f\n", travel.dy,
              travel.seconds, expected);
  EXPECT_GT(travel.dy, 0);
  EXPECT_NEAR(travel.dy, expected, Tolerance(expected));
}

// A stream that falls silent for two seconds moves nothing meanwhile, and its next packet moves
// one step of a tenth of a second at the most.
TEST_F(FittedRun, twoSecondSilence_movesAtMostOneCappedStep) {
  Feel feel = TableFeel();
  feel.fastest = 1000;
  StartRun(feel);
  session_.x().Warp(1200, 512);
  Stream(60, 0, 100, 30);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Pointer before = session_.x().Query();
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  EXPECT_EQ(session_.x().Query(), before) << "nothing moves while the glove is silent";
  Stream(60, 0, 100, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const int moved = before.x - session_.x().Query().x;
  std::printf("after 2 s of silence one packet moved %d px (the step of 0.1 s: 100)\n", moved);
  EXPECT_LE(moved, 101);
  EXPECT_GE(moved, 99);
}

// A glove whose entry says classic moves by the rules, whatever its fitted values say.
TEST_F(FittedRun, classicEntry_movesByTheRules) {
  Feel feel = TableFeel();
  feel.way = Feel::Way::kClassic;
  feel.deadZone = 0;
  StartRun(feel);
  session_.x().Warp(640, 512);
  Stream(45, 0, 100, 12);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const Pointer before = session_.x().Query();
  Stream(45, 0, 100, 6);
  const Pointer expected{before.x - 6 * 5, before.y, false, false};
  EXPECT_EQ(session_.x().Await(expected), expected);
}

}  // namespace
