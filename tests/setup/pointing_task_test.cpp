// The pointing task and its figures: the order in which targets light, hits and misses,
// overshoots, the throughput of a hand that lands on each centre in a known time, the effective
// width from the spread along the task axis only, the rest before the first target, and the
// suggestion a test ends with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "setup/pointing_advice.h"
#include "setup/pointing_cursor.h"
#include "setup/pointing_result.h"
#include "setup/pointing_task.h"

namespace {

using setup::PointingCondition;
using setup::PointingPoint;
using setup::PointingTask;
using setup::PointingTrial;
using testing::ElementsAreArray;
using testing::HasSubstr;

constexpr double kPi = 3.14159265358979323846;
const PointingPoint kCentre{400, 300};

// Lets the hand rest, still, until the first target lights.
void Rest(PointingTask& task, double& now) {
  for (; task.resting(); now += 0.01) task.Move(kCentre, now);
}

// A hand that, from the block's start on the lit target, moves straight to each lit target's
// centre in `seconds` and selects there, through every block.
void LandOnEveryCentre(PointingTask& task, double seconds, double& now) {
  while (!task.done()) {
    task.Move(task.litCentre(), now);
    task.Select(task.litCentre(), now);  // the block's start
    while (task.blockStarted()) {
      const PointingPoint from = task.TargetCentre(setup::PointingTargetAt(task.step() - 1, 13));
      const PointingPoint to = task.litCentre();
      for (int i = 1; i <= 10; ++i)
        task.Move({from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10},
                  now + seconds * i / 10);
      now += seconds;
      task.Select(to, now);
    }
  }
}

TEST(PointingOrder, acrossTheCircleEachTime_everyTargetOnce) {
  const struct {
    int targets;
    std::vector<int> order;
  } cases[] = {
      {13, {0, 7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 6, 0}},
      {9, {0, 5, 1, 6, 2, 7, 3, 8, 4, 0}},
      {3, {0, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    std::vector<int> order;
    for (int step = 0; step <= c.targets; ++step)
      order.push_back(setup::PointingTargetAt(step, c.targets));
    EXPECT_THAT(order, ElementsAreArray(c.order)) << c.targets << " targets";
  }
  // Each move goes nearly the whole way across: 2R sin(7 pi / 13) for 13 targets.
  for (int step = 1; step <= 13; ++step) {
    const PointingPoint a =
        setup::PointingTargetCentre(kCentre, 512, setup::PointingTargetAt(step - 1, 13), 13);
    const PointingPoint b =
        setup::PointingTargetCentre(kCentre, 512, setup::PointingTargetAt(step, 13), 13);
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 512 * std::sin(7 * kPi / 13), 1e-9);
  }
  const PointingPoint first = setup::PointingTargetCentre(kCentre, 512, 0, 13);
  EXPECT_NEAR(first.x, kCentre.x, 1e-9);
  EXPECT_NEAR(first.y, kCentre.y - 256, 1e-9);  // at the top
}

TEST(PointingTask, handOnEveryCentreInAKnownTime_givesTheFormulasThroughput) {
  PointingTask task(kCentre, setup::DefaultPointingConditions());
  double now = 0;
  Rest(task, now);
  const double seconds = 0.8;
  LandOnEveryCentre(task, seconds, now);
  ASSERT_EQ(task.trials().size(), 6u * 13u);

  const setup::PointingResult result = setup::SummarisePointing(task.conditions(), task.trials());
  double sum = 0;
  ASSERT_EQ(result.blocks.size(), 6u);
  for (std::size_t b = 0; b < result.blocks.size(); ++b) {
    const PointingCondition& c = result.conditions[b];
    // Every end-point on the centre: no spread, so the nominal width stands in.
    const double amplitude = c.distance * std::sin(7 * kPi / 13);
    const double expected = std::log2(amplitude / c.width + 1) / seconds;
    EXPECT_NEAR(result.blocks[b].throughput, expected, 1e-9) << c.width << " on " << c.distance;
    EXPECT_NEAR(result.blocks[b].movementSeconds, seconds, 1e-9);
    EXPECT_EQ(result.blocks[b].errors, 0);
    EXPECT_EQ(result.blocks[b].overshoots, 0);
    sum += expected;
  }
  EXPECT_NEAR(result.overall.throughput, sum / 6, 1e-9);  // the mean of the blocks' means
  EXPECT_EQ(result.overall.trials, 78);
  EXPECT_EQ(result.overall.errorRate, 0);
}

TEST(PointingResult, effectiveWidthFromTheSpreadAlongTheAxis_notAcrossIt) {
  // Moves of 200 px to the right; the end-points 6 px beyond, 6 px short and on the centre
  // (a spread of exactly 6), and far off the axis sideways, which must not count.
  const double along[] = {6, -6, 6, -6, 6, -6, 6, -6, 6, -6, 6, -6, 0};
  std::vector<PointingTrial> trials;
  for (int i = 0; i < 13; ++i) {
    PointingTrial t;
    t.number = i + 1;
    t.from = {100, 100};
    t.target = {300, 100};
    t.end = {300 + along[i], 100 + (i % 2 ? 9.0 : -9.0)};
    t.seconds = i % 2 ? 0.5 : 1.5;
    t.hit = true;
    trials.push_back(t);
  }
  const setup::PointingResult result = setup::SummarisePointing({{32, 200}}, trials);
  const setup::PointingSummary& block = result.blocks[0];
  EXPECT_NEAR(block.effectiveWidth, 4.133 * 6, 1e-9);
  EXPECT_NEAR(block.effectiveAmplitude, 200, 1e-9);
  EXPECT_NEAR(block.movementSeconds, (7 * 1.5 + 6 * 0.5) / 13, 1e-9);
  EXPECT_NEAR(block.effectiveId, std::log2(200 / (4.133 * 6) + 1), 1e-9);
  EXPECT_NEAR(block.throughput, block.effectiveId / block.movementSeconds, 1e-9);
}

TEST(PointingTask, selectionsInsideAndOutside_hitsAndErrors) {
  // From the centre of the lit target; the rim itself still hits.
  const struct {
    double off;
    bool hit;
  } cases[] = {{0, true}, {15.9, true}, {16, true}, {16.1, false}, {60, false}};
  for (const auto& c : cases) {
    PointingTask task(kCentre, {{32, 256}});
    double now = 0;
    Rest(task, now);
    task.Select(task.litCentre(), now);
    const PointingPoint target = task.litCentre();
    task.Select({target.x + c.off, target.y}, now + 1);
    ASSERT_EQ(task.trials().size(), 1u) << c.off;
    EXPECT_EQ(task.trials()[0].hit, c.hit) << c.off;
    EXPECT_EQ(task.step(), 2) << "a miss ends its trial too";
    const setup::PointingResult result = setup::SummarisePointing(task.conditions(), task.trials());
    EXPECT_EQ(result.overall.errors, c.hit ? 0 : 1) << c.off;
  }
}

TEST(PointingTask, beforeTheStart_onlyASelectionOnTheLitTargetCounts) {
  PointingTask task(kCentre, {{32, 256}});
  double now = 0;
  task.Move(kCentre, now);
  task.Select(task.litCentre(), now + 0.5);  // the hand still rests: no target is lit
  EXPECT_TRUE(task.resting());
  Rest(task, now);
  task.Select(kCentre, now);  // beside the start target: no start, no trial
  EXPECT_FALSE(task.blockStarted());
  task.Select(task.litCentre(), now);
  EXPECT_TRUE(task.blockStarted());
  EXPECT_TRUE(task.trials().empty());
}

TEST(PointingTask, cursorPastTheFarRim_isAnOvershoot) {
  // Along the axis past the target's centre by this much (the rim is 16 px away), then back.
  const struct {
    double past;
    bool overshoot;
  } cases[] = {{0, false}, {15, false}, {17, true}, {80, true}};
  for (const auto& c : cases) {
    PointingTask task(kCentre, {{32, 256}});
    double now = 0;
    Rest(task, now);
    const PointingPoint start = task.litCentre();
    task.Select(start, now);
    const PointingPoint target = task.litCentre();
    const double ax = target.x - start.x, ay = target.y - start.y;
    const double length = std::hypot(ax, ay);
    const double k = (length + c.past) / length;
    task.Move({start.x + ax * k, start.y + ay * k}, now + 0.5);
    task.Move(target, now + 0.8);
    task.Select(target, now + 1);
    ASSERT_EQ(task.trials().size(), 1u);
    EXPECT_EQ(task.trials()[0].overshoot, c.overshoot) << c.past;
  }
}

TEST(PointingTask, restBeforeTheFirstTarget_measuresTheDrift) {
  PointingTask task(kCentre, {{32, 256}});
  double now = 0;
  for (int i = 0; task.resting(); ++i, now += 0.01)
    task.Move({kCentre.x + (i < 100 ? i * 0.1 : 10), kCentre.y}, now);
  EXPECT_NEAR(now, PointingTask::kRestSeconds + 0.01, 0.02);
  EXPECT_NEAR(task.restDrift(), 10, 1e-6);
}

Feel Fitted() {
  Feel feel;
  feel.way = Feel::Way::kFitted;
  return feel;
}

// A result of 20 trials of 1 s with `overshoots` and a last approach of `creep` seconds.
setup::PointingResult Measured(int overshoots, double creep) {
  setup::PointingResult result;
  result.overall.trials = 20;
  result.overall.overshoots = overshoots;
  result.overall.movementSeconds = 1;
  result.overall.creepSeconds = creep;
  return result;
}

TEST(PointingAdvice, whatTheTestShowed_whatToChange) {
  Feel tight = Fitted();
  tight.reachLeft = 10;  // the dead zone + 2: it cannot widen
  Feel slowAlready = Fitted();
  slowAlready.slowest = 500;
  slowAlready.fastest = 500;
  const struct {
    const char* what;
    Feel feel;
    setup::PointingResult result;
    double drift;
    const char* says;
    FeelValue value;
    double to;  // NAN: nothing to apply
  } cases[] = {
      {"drift at rest", Fitted(), Measured(10, 0.9), 12, "widen the dead zone from 8 to 10",
       FeelValue::kDeadZone, 10},
      {"drift, no room", tight, Measured(0, 0), 12, "measure the centre again",
       FeelValue::kDeadZone, NAN},
      {"overshoots", Fitted(), Measured(6, 0.9), 2, "lower the fastest speed from 1000 to 800",
       FeelValue::kFastest, 800},
      {"few overshoots, creep", Fitted(), Measured(5, 0.7), 2,
       "raise the slowest speed from 10 to 15", FeelValue::kSlowest, 15},
      {"a short approach", Fitted(), Measured(5, 0.44), 2, "No change", FeelValue::kSlowest, NAN},
      {"overshoots at the slowest", slowAlready, Measured(9, 0), 0, "already the slowest",
       FeelValue::kFastest, NAN},
  };
  for (const auto& c : cases) {
    const setup::PointingAdvice advice = setup::AdviseOnPointing(c.feel, c.result, c.drift);
    EXPECT_THAT(advice.sentence, HasSubstr(c.says)) << c.what;
    EXPECT_EQ(advice.applicable(), !std::isnan(c.to)) << c.what;
    if (std::isnan(c.to)) continue;
    EXPECT_EQ(advice.change.values[static_cast<int>(c.value)], c.to) << c.what;
    EXPECT_EQ(FeelValueOf(advice.changed, c.value), c.to) << c.what;
    EXPECT_EQ(FeelProblem(advice.changed), "") << c.what;
  }
}

TEST(PointingAdvice, classicGlove_theFittedWay) {
  const setup::PointingAdvice advice = setup::AdviseOnPointing(Feel(), Measured(9, 2), 20);
  ASSERT_TRUE(advice.change.way.has_value());
  EXPECT_EQ(*advice.change.way, Feel::Way::kFitted);
  EXPECT_FALSE(advice.change.anyValue());
  EXPECT_THAT(advice.sentence, HasSubstr("fitted way"));
}

}  // namespace

namespace {

TEST(PointingChange, betweenTwoTests_theThroughputAndWhatDiffers) {
  Feel slower = Fitted();
  slower.fastest = 800;
  const struct {
    Feel before, after;
    double from, to;
    const char* says;
  } cases[] = {
      {Fitted(), slower, 2.1, 2.52, "+0.42 bits/s; fastest 1000 to 800"},
      {Feel(), Fitted(), 1.6, 1.2, "-0.40 bits/s; classic to fitted"},
      {slower, slower, 2, 2, "+0.00 bits/s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setup::DescribePointingChange(c.before, c.from, c.after, c.to), c.says);
}

}  // namespace

// The position way's places land on the test's own area as on a desktop: its corners, its
// middle, and a place beyond an edge held at it; a relative move afterwards goes on from there.
TEST(PointingCursor, placesOnTheAreaAsOnADesktop_heldAtItsEdges) {
  struct Case {
    double across, down;
    double x, y;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {1, 1, 639, 479}, {0.5, 0.5, 320, 240}, {-0.2, 1.4, 0, 479}, {0.25, 0, 160, 0}};
  setup::PointingCursor cursor;
  cursor.Place({10, 10}, 640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.across << "," << c.down);
    cursor.MoveCursorTo(c.across, c.down);
    EXPECT_EQ(cursor.at().x, c.x);
    EXPECT_EQ(cursor.at().y, c.y);
  }
  cursor.MoveCursorBy(5, -3);
  EXPECT_EQ(cursor.at().x, 165);
  EXPECT_EQ(cursor.at().y, 0);
}
