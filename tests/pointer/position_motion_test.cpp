// The position way: where a tilt points on the desktop, the smoothing of the tilt, the still
// zone and the click hold, and the rules putting the pointer at places.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "pointer/feel.h"
#include "pointer/one_euro_filter.h"
#include "pointer/pointer_rules.h"
#include "pointer/position_motion.h"
#include "pointer/still_hold.h"
#include "tests/pointer/recording_actions.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
constexpr double kPacket = 0.01;  // seconds between packets in these cases

Feel Position() {
  Feel feel;
  feel.way = Feel::Way::kPosition;
  return feel;
}

// Dead zone 8, reaches left 20, right 60, up 30, down 50, centre (4, -2).
TEST(PositionOf, centreReachesBeyondAndDeadZone) {
  Feel feel = Position();
  feel.reachLeft = 20;
  feel.reachRight = 60;
  feel.reachUp = 30;
  feel.reachDown = 50;
  feel.centreX = 4;
  feel.centreY = -2;
  const struct {
    const char* what;
    double angle0, angle1, across, down;
  } cases[] = {
      {"the centre", 4, -2, 0.5, 0.5},
      {"inside the dead zone", 4 + 7.9, -2 - 7.9, 0.5, 0.5},
      {"at the dead zone's edge", 4 - 8, -2 + 8, 0.5, 0.5},
      {"left reach", 24, -2, 0, 0.5},
      {"right reach", -56, -2, 1, 0.5},
      {"up reach", 4, -32, 0.5, 0},
      {"down reach", 4, 48, 0.5, 1},
      {"beyond left", 80, -2, 0, 0.5},
      {"beyond right and down", -90, 80, 1, 1},
      {"halfway left", 4 + 14, -2, 0.25, 0.5},
      {"halfway right", 4 - 34, -2, 0.75, 0.5},
      {"a quarter of the way up", 4, -2 - 13.5, 0.5, 0.375},
      {"not a number", kNaN, kNaN, 0.5, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DesktopPlace place = PositionOf(feel, c.angle0, c.angle1);
    EXPECT_NEAR(place.across, c.across, 1e-12);
    EXPECT_NEAR(place.down, c.down, 1e-12);
  }
}

// The largest swing of the filter's output over the last second of a tremor of `hz` and
// `amplitude` degrees about a resting hand, sampled every kPacket.
double TremorLeft(OneEuroFilter& filter, double hz, double amplitude) {
  double low = 1e9, high = -1e9;
  for (int i = 0; i < 300; ++i) {
    const double t = i * kPacket;
    const OneEuroFilter::Point out =
        filter.Filter({10 + amplitude * std::sin(2 * kPi * hz * t), 0}, kPacket);
    if (t >= 2) {
      low = std::min(low, out.x);
      high = std::max(high, out.x);
    }
  }
  return (high - low) / 2;
}

// How far behind a hand sweeping at `speed` degrees per second the output is after 0.3 s.
double LagOfSweep(OneEuroFilter& filter, double speed) {
  filter.Filter({0, 0}, kPacket);
  OneEuroFilter::Point out{0, 0};
  for (int i = 1; i <= 30; ++i) out = filter.Filter({speed * i * kPacket, 0}, kPacket);
  return speed * 0.3 - out.x;
}

// The still hand's tremor is smoothed hard, a fast sweep comes through with little lag; beta
// is what makes the difference, and a min cutoff of 0 passes the tilt as it is.
TEST(OneEuroFilter, smoothsTheStillHandAndFollowsTheFastOne) {
  const struct {
    const char* what;
    double minCutoff, beta;
    double tremorAtMost, tremorAtLeast;  // of a 5 Hz, 3 degree tremor
    double lagAtMost, lagAtLeast;        // of a 150 degree per second sweep
  } cases[] = {
      {"adaptive: a third of the tremor left", 1, 0.05, 1, 0, 4, 0},
      {"no beta: smooth but slow", 1, 0, 0.6, 0, 100, 15},
      {"off", 0, 0.05, 3.01, 2.99, 1e-9, -1e-9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OneEuroFilter still(c.minCutoff, c.beta);
    const double tremor = TremorLeft(still, 5, 3);
    EXPECT_LE(tremor, c.tremorAtMost);
    EXPECT_GE(tremor, c.tremorAtLeast);
    OneEuroFilter sweep(c.minCutoff, c.beta);
    const double lag = LagOfSweep(sweep, 150);
    EXPECT_LE(lag, c.lagAtMost);
    EXPECT_GE(lag, c.lagAtLeast);
  }
}

// Both axes together: the speed is the length of the two rates, and a pass of no time (or a
// first point) changes nothing.
TEST(OneEuroFilter, bothAxesTogether) {
  OneEuroFilter filter(1, 0.05);
  const OneEuroFilter::Point first = filter.Filter({3, 4}, kPacket);
  EXPECT_EQ(first.x, 3);
  EXPECT_EQ(first.y, 4);
  EXPECT_EQ(filter.speed(), 0);
  for (int i = 1; i <= 200; ++i) filter.Filter({3 + 0.3 * i, 4 + 0.4 * i}, kPacket);
  EXPECT_NEAR(filter.speed(), 50, 0.5) << "30 and 40 degrees per second";
  const OneEuroFilter::Point held = filter.Filter({90, 90}, 0);
  const OneEuroFilter::Point again = filter.Filter({90, 90}, kNaN);
  EXPECT_EQ(held.x, again.x);
  EXPECT_LT(held.x, 70);
  filter.Reset();
  EXPECT_EQ(filter.Filter({-5, 6}, kPacket).x, -5);
}

struct HoldStep {
  double at;      // seconds
  double x;       // the hand's tilt
  double speed;   // degrees per second
  bool nearing;   // a finger bends towards its press
  bool clicked;   // a press or a release after this step
  double shownX;  // what the pointer shows
};

void RunSteps(StillHold& hold, const std::vector<HoldStep>& steps) {
  for (const HoldStep& s : steps) {
    SCOPED_TRACE(s.at);
    EXPECT_EQ(hold.Next({s.x, 0}, s.at, s.speed, s.nearing).x, s.shownX);
    if (s.clicked) hold.Clicked(s.at);
  }
}

// still 1 degree, click hold 150 ms.
TEST(StillHold, holdsAtRestAndAtTheClick) {
  const struct {
    const char* what;
    std::vector<HoldStep> steps;
  } cases[] = {
      {"the hand wanders within the still zone",
       {{0, 5, 0, false, false, 5},
        {0.1, 5.9, 5, false, false, 5},
        {0.2, 4.1, 5, false, false, 5},
        {0.3, 5.0, 5, false, false, 5}}},
      {"it leaves the zone, follows, and rests again where it settles",
       {{0, 5, 0, false, false, 5},
        {0.1, 7, 20, false, false, 7},
        {0.15, 9, 20, false, false, 9},
        {0.2, 9.5, 5, false, false, 9.5},
        {0.3, 9.6, 1, false, false, 9.6},
        {0.31, 10.2, 1, false, false, 9.6}}},
      {"a finger bends towards its press: held beyond the zone",
       {{0, 5, 0, false, false, 5},
        {0.1, 8, 20, true, false, 5},
        {0.2, 9, 20, true, true, 5},
        {0.3, 9, 0, false, false, 5},
        {0.349, 9, 0, false, false, 5},
        {0.351, 9, 0, false, false, 9}}},
      {"a release holds as a press does",
       {{0, 5, 0, false, true, 5}, {0.1, 9, 30, false, false, 5}, {0.16, 9, 30, false, false, 9}}},
      {"a fast, deliberate move goes through the click hold",
       {{0, 5, 0, false, true, 5}, {0.05, 15, StillHold::kDeliberateSpeed + 1, true, false, 15}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StillHold hold(1, 150);
    RunSteps(hold, c.steps);
  }
}

// A still zone of 0 and a click hold of 0 hold nothing.
TEST(StillHold, offHoldsNothing) {
  StillHold hold(0, 0);
  RunSteps(hold, {{0, 5, 0, false, true, 5},
                  {0.01, 5.01, 1, false, false, 5.01},
                  {0.02, 5.02, 1, false, true, 5.02},
                  {0.03, 5.03, 1, false, false, 5.03}});
}

class PlaceRecorder : public pointer_test::RecordingActions {
 public:
  int MoveCursorTo(double across, double down) override {
    places.push_back({across, down});
    calls.push_back("To");
    return 1;
  }
  std::vector<DesktopPlace> places;
};

DataGlove Hand(float angle0, float angle1, float indexFlex = 0) {
  DataGlove glove;
  glove.type = 0;  // right hand: fingers 0 and 1 press the left button
  glove.angle[0] = angle0;
  glove.angle[1] = angle1;
  glove.flex[1] = indexFlex;
  return glove;
}

// Through the rules: each new packet puts the pointer where the (smoothed, held) tilt points,
// a pass without a packet puts it nowhere, and the finger that bends for a click keeps the
// pointer on its target while the wrist moves with it.
TEST(PositionRules, placesThePointerAndHoldsItForTheClick) {
  Feel feel = Position();
  feel.minCutoff = 0;  // no smoothing: the places can be read off the tilt
  feel.still = 0;
  PlaceRecorder actions;
  PointerRules rules(actions);
  rules.SetFeel(feel);
  rules.Start();
  rules.Apply(Hand(0, 0), true, kPacket);
  rules.Apply(Hand(-24, 24), true, kPacket);
  rules.Apply(Hand(-30, 30), false, kPacket);
  ASSERT_EQ(actions.places.size(), 2u);
  EXPECT_EQ(actions.places[0].across, 0.5);
  EXPECT_EQ(actions.places[1].across, 0.75);
  EXPECT_EQ(actions.places[1].down, 0.75);

  // The hand rests there first: the speed of the jump above has died away.
  for (int i = 0; i < 50; ++i) rules.Apply(Hand(-24, 24), true, kPacket);
  // The index finger, already half bent, bends on over 0.2 s while the wrist slips 4 degrees:
  // no place is sent until the click hold after the press is over.
  actions.calls.clear();
  for (int i = 1; i <= 20; ++i)
    rules.Apply(Hand(-24 - 0.2f * i, 24, 20 + 1.25f * i), true, kPacket);
  EXPECT_TRUE(rules.leftPressed());
  for (int i = 0; i < 10; ++i) rules.Apply(Hand(-28, 24, 50), true, kPacket);
  EXPECT_THAT(actions.calls, testing::ElementsAre("LeftDown")) << "held 100 ms after the press";
  for (int i = 0; i < 10; ++i) rules.Apply(Hand(-28, 24, 50), true, kPacket);
  ASSERT_GT(actions.places.size(), 2u) << "moved once the click hold ended";
  EXPECT_NEAR(actions.places.back().across, 0.5 + 0.5 * 20.0 / 32, 1e-6);
}

// Classic and fitted never place the pointer.
TEST(PositionRules, onlyThePositionWayPlaces) {
  for (Feel::Way way : {Feel::Way::kClassic, Feel::Way::kFitted}) {
    Feel feel;
    feel.way = way;
    PlaceRecorder actions;
    PointerRules rules(actions);
    rules.SetFeel(feel);
    rules.Start();
    for (int i = 0; i < 5; ++i) rules.Apply(Hand(-60, 60), true, kPacket);
    EXPECT_TRUE(actions.places.empty());
  }
}

// The steadying's values at their limits are taken; beyond them, refused with the value and
// the range.
TEST(SteadyValues, ranges) {
  const struct {
    SteadyValue value;
    double low, high;
    const char* refusal;  // for high + 1
  } cases[] = {
      {SteadyValue::kMinCutoff, 0, 30, "min cutoff 31 is out of range: give 0 to 30"},
      {SteadyValue::kBeta, 0, 10, "beta 11 is out of range: give 0 to 10"},
      {SteadyValue::kStill, 0, 10, "still 11 is out of range: give 0 to 10"},
      {SteadyValue::kClickHold, 0, 1000, "click hold 1001 is out of range: give 0 to 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SteadyValueName(c.value));
    Feel feel = Position();
    for (double ok : {c.low, c.high}) {
      SetSteadyValue(feel, c.value, ok);
      EXPECT_EQ(FeelProblem(feel), "");
    }
    SetSteadyValue(feel, c.value, c.high + 1);
    EXPECT_EQ(FeelProblem(feel), c.refusal);
    SetSteadyValue(feel, c.value, c.low - 1);
    EXPECT_THAT(FeelProblem(feel), testing::HasSubstr("is out of range"));
    SetSteadyValue(feel, c.value, kNaN);
    EXPECT_THAT(FeelProblem(feel), testing::HasSubstr("nan is out of range"));
  }
}

}  // namespace
