// The fitted motion's numbers: the speed a tilt gives, its directions and reaches, the values'
// ranges, the sub-pixel carry and the longest step; and the rules choosing between the ways.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "pointer/feel.h"
#include "pointer/fitted_motion.h"
#include "pointer/pointer_rules.h"
#include "tests/pointer/recording_actions.h"

namespace {

using pointer_test::RecordingActions;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Feel Fitted() {
  Feel feel;
  feel.way = Feel::Way::kFitted;
  return feel;
}

// With the defaults (dead zone 8, reach 40, 10 to 1000 px/s, curve 2): u = (|t| - 8) / 32.
TEST(FittedSpeed, acrossTheCurve) {
  const struct {
    double fromCentre, speed;
  } cases[] = {
      {0, 0},
      {8, 0},
      {-8, 0},
      {kNaN, 0},
      {8.32, 10.099},
      {16, 10 + 990 * 0.0625},
      {24, 10 + 990 * 0.25},
      {-24, 10 + 990 * 0.25},
      {32, 10 + 990 * 0.5625},
      {40, 1000},
      {75, 1000},
  };
  const Feel feel = Fitted();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fromCentre);
    EXPECT_NEAR(FittedSpeed(feel, c.fromCentre, 40), c.speed, 1e-6);
  }
  Feel even = feel;
  even.curve = 1;
  EXPECT_NEAR(FittedSpeed(even, 24, 40), 10 + 990 * 0.5, 1e-9);
}

// A positive angle[0] moves left, a positive angle[1] down; each direction by its own reach,
// all measured from the centre.
TEST(FittedVelocity, directionsReachesAndCentre) {
  Feel feel = Fitted();
  feel.reachLeft = 20;
  feel.reachRight = 60;
  feel.reachUp = 30;
  feel.reachDown = 50;
  EXPECT_NEAR(FittedVelocityOf(feel, 20, 0).x, -1000, 1e-9);  // left, at its reach
  EXPECT_NEAR(FittedVelocityOf(feel, -20, 0).x, FittedSpeed(feel, 20, 60), 1e-9);
  EXPECT_LT(FittedVelocityOf(feel, -20, 0).x, 100);
  EXPECT_NEAR(FittedVelocityOf(feel, 0, -30).y, -1000, 1e-9);  // up, at its reach
  EXPECT_NEAR(FittedVelocityOf(feel, 0, 30).y, FittedSpeed(feel, 30, 50), 1e-9);
  EXPECT_EQ(FittedVelocityOf(feel, 0, 0).x, 0);

  feel.centreX = 20;
  feel.deadZone = 3;
  EXPECT_EQ(FittedVelocityOf(feel, 25, 0).x, -FittedSpeed(feel, 5, 20));
  EXPECT_EQ(FittedVelocityOf(feel, 22, 0).x, 0) << "inside the dead zone around the centre";
  EXPECT_EQ(FittedVelocityOf(feel, 0, 0).x, FittedSpeed(feel, 20, 60)) << "level is right of it";
}

// Every value at its limits is taken; just beyond, or not a number, it is refused with a message
// that names it and its range.
TEST(FeelValues, rangesAndTheirMessages) {
  const struct {
    FeelValue value;
    double low, high;
    const char* message;  // for low - 0.5
  } cases[] = {
      {FeelValue::kDeadZone, 0, 60, "dead zone -0.5 is out of range: give 0 to 60"},
      {FeelValue::kReachLeft, 10, 90,
       "reach left 9.5 is out of range: give 10 to 90 (the dead zone + 2 to 90)"},
      {FeelValue::kReachRight, 10, 90, "reach right 9.5 is out of range: give 10 to 90"},
      {FeelValue::kReachUp, 10, 90, "reach up 9.5 is out of range: give 10 to 90"},
      {FeelValue::kReachDown, 10, 90, "reach down 9.5 is out of range: give 10 to 90"},
      {FeelValue::kSlowest, 1, 500, "slowest 0.5 is out of range: give 1 to 500"},
      {FeelValue::kFastest, 10, 5000,
       "fastest 9.5 is out of range: give 10 to 5000 (the slowest to 5000)"},
      {FeelValue::kCurve, 0.5, 4, "curve 0 is out of range: give 0.5 to 4"},
      {FeelValue::kCentreX, -60, 60, "centre x -60.5 is out of range: give -60 to 60"},
      {FeelValue::kCentreY, -60, 60, "centre y -60.5 is out of range: give -60 to 60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FeelValueName(c.value));
    Feel feel = Fitted();
    const FeelRange range = FeelRangeOf(feel, c.value);
    EXPECT_EQ(range.low, c.low);
    EXPECT_EQ(range.high, c.high);
    for (double ok : {c.low, c.high}) {
      SetFeelValue(feel, c.value, ok);
      EXPECT_EQ(FeelValueProblem(feel, c.value), "") << ok;
    }
    SetFeelValue(feel, c.value, c.value == FeelValue::kCurve ? 0 : c.low - 0.5);
    EXPECT_THAT(FeelValueProblem(feel, c.value), HasSubstr(c.message));
    EXPECT_EQ(FeelProblem(feel), FeelValueProblem(feel, c.value));
    SetFeelValue(feel, c.value, c.high + 0.5);
    EXPECT_NE(FeelProblem(feel), "");
    SetFeelValue(feel, c.value, kNaN);
    EXPECT_THAT(FeelProblem(feel), HasSubstr(std::string(FeelValueName(c.value)) + " nan"));
  }
  Feel feel = Fitted();
  EXPECT_EQ(FeelProblem(feel), "") << "the defaults";
  feel.deadZone = 30;  // the reaches of 40 are still 2 beyond it ...
  EXPECT_EQ(FeelProblem(feel), "");
  feel.deadZone = 39;  // ... but not now
  EXPECT_THAT(FeelProblem(feel), HasSubstr("reach left 40 is out of range: give 41 to 90"));
  feel = Fitted();
  feel.slowest = 300;
  feel.fastest = 200;
  EXPECT_THAT(FeelProblem(feel), HasSubstr("fastest 200 is out of range: give 300 to 5000"));
}

// Moves per packet for `packets` packets `seconds` apart at one tilt, summed.
struct Moved {
  long x = 0, y = 0;
  int packetsThatMoved = 0;
};
Moved Paced(FittedMotion& motion, double angle0, double angle1, double seconds, int packets) {
  Moved moved;
  for (int i = 0; i < packets; ++i) {
    const FittedMotion::Step step = motion.Advance(angle0, angle1, seconds);
    moved.x += step.dx;
    moved.y += step.dy;
    moved.packetsThatMoved += step.dx != 0 || step.dy != 0;
  }
  return moved;
}

// The same tilt for the same time moves the same distance at any packet rate, also where one
// packet's share is far below a pixel.
TEST(FittedMotion, sameDistanceAtEveryRate_withTheFractionsCarried) {
  Feel feel = Fitted();
  for (double tilt : {8.5, 12.0, 20.0, 30.0, 45.0}) {
    const double speed = FittedSpeed(feel, tilt, 40);
    for (int rate : {50, 100, 500}) {
      SCOPED_TRACE("tilt " + std::to_string(tilt) + " at " + std::to_string(rate) + "/s");
      FittedMotion motion(feel);
      const Moved moved = Paced(motion, -tilt, tilt, 1.0 / rate, 2 * rate);
      EXPECT_NEAR(moved.x, 2 * speed, 1.0);
      EXPECT_NEAR(moved.y, 2 * speed, 1.0);
    }
  }
}

TEST(FittedMotion, deadZoneDropsTheCarry_andTheLongestStepIsATenth) {
  FittedMotion motion(Fitted());
  // 10.099 px/s for 0.05 s: half a pixel carried, nothing moved yet.
  EXPECT_EQ(Paced(motion, -8.32, 0, 0.05, 1).x, 0);
  EXPECT_EQ(Paced(motion, 0, 0, 0.05, 1).x, 0);      // the dead zone: the half pixel is gone
  EXPECT_EQ(Paced(motion, -8.32, 0, 0.05, 1).x, 0);  // so this is a half again, not a whole
  EXPECT_EQ(Paced(motion, -8.32, 0, 0.05, 1).x, 1);
  motion.DropCarry();
  EXPECT_EQ(Paced(motion, -8.32, 0, 0.05, 1).x, 0);

  FittedMotion fast(Fitted());
  EXPECT_EQ(Paced(fast, -50, 50, 2.0, 1).x, 100) << "two seconds are paced as a tenth";
  EXPECT_EQ(Paced(fast, -50, 50, 2.0, 1).y, 100);
  for (double none : {0.0, -1.0, kNaN}) EXPECT_EQ(Paced(fast, -50, 50, none, 1).x, 0) << none;
  EXPECT_EQ(Paced(fast, kNaN, 50, 0.01, 1).x, 0) << "a not-a-number tilt moves nothing";
}

// The classic way through the paced Apply is the classic Apply, on every pass whether a packet
// came or not; the fitted way moves only on a new packet, and its buttons are the same.
TEST(PointerRulesWays, classicPerPass_fittedPerPacket_sameButtons) {
  DataGlove glove;
  glove.type = 0;
  glove.angle[0] = 45;
  glove.angle[1] = -36;
  RecordingActions classic, paced;
  PointerRules plain(classic), chosen(paced);
  plain.Start();
  chosen.Start();
  for (bool packet : {true, false, true}) {
    plain.Apply(glove);
    chosen.Apply(glove, packet, 0.01);
  }
  EXPECT_EQ(paced.calls, classic.calls);
  EXPECT_THAT(paced.calls, ElementsAre("Move(-5,-4)", "Move(-5,-4)", "Move(-5,-4)"));

  RecordingActions fittedCalls;
  PointerRules fitted(fittedCalls);
  fitted.SetFeel(Fitted());
  fitted.Start();
  glove.angle[1] = 45;
  fitted.Apply(glove, true, 0.01);   // 1000 px/s both ways: 10 px
  fitted.Apply(glove, false, 0.01);  // no packet, no move
  glove.flex[0] = 50;                // a bent index finger presses in both ways
  fitted.Apply(glove, false, 0.01);
  glove.flex[0] = 0;
  fitted.Apply(glove, true, 0.05);
  EXPECT_THAT(fittedCalls.calls, ElementsAre("Move(-10,10)", "LeftDown", "Move(-50,50)", "LeftUp"));

  fittedCalls.calls.clear();
  glove.angle[0] = 0;
  glove.angle[1] = 0;
  fitted.Apply(glove, true, 0.05);
  fitted.Apply(glove, false, 0.05);
  EXPECT_THAT(fittedCalls.calls, ElementsAre("Move(0,0)")) << "a packet's step, as in the rules";
}

TEST(FeelText, describesTheWayAndItsValues) {
  EXPECT_EQ(DescribeFeel(Feel()), "classic");
  Feel feel = Fitted();
  feel.curve = 1.5;
  feel.centreX = -2.5;
  EXPECT_EQ(DescribeFeel(feel),
            "fitted: dead zone 8, reach left 40, reach right 40, reach up 40, reach down 40, "
            "slowest 10, fastest 1000, curve 1.5, centre -2.5,0");
}

}  // namespace
