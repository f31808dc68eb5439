// The measuring of a hand's feel from the samples of its stream: the steps, the centre of the
// resting hand, each direction's furthest tilt, and what a save would store when a direction was
// not tilted, tilted past 90 degrees, or the hand did not rest near level.
#include "setup/feel_measure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

using setup::FeelMeasure;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Feeds `seconds` of samples at 100 a second, all at one tilt, after what was fed before.
struct Feeder {
  FeelMeasure& measure;
  std::uint64_t packets = 0;
  double now = 0;
  void Hold(double x, double y, double seconds) {
    for (double end = now + seconds; now < end; now += 0.01) measure.Feed(x, y, ++packets, now);
  }
};

TEST(FeelMeasure, restThenReaches_fromTheCentre) {
  Feel stored;
  stored.fastest = 650;
  FeelMeasure measure(stored);
  Feeder feed{measure};
  EXPECT_EQ(measure.step(), FeelMeasure::Step::kWaiting);
  feed.Hold(50, 50, 0.05);  // the averaging window is not full: not the hand yet
  EXPECT_EQ(measure.step(), FeelMeasure::Step::kWaiting);
  feed.Hold(4, -3, 1.0);
  EXPECT_EQ(measure.step(), FeelMeasure::Step::kRest);
  EXPECT_NEAR(measure.restLeft(), 1.05, 0.02);
  feed.Hold(4, -3, 1.2);
  EXPECT_EQ(measure.step(), FeelMeasure::Step::kReach);
  EXPECT_DOUBLE_EQ(measure.centreX(), 4);
  EXPECT_DOUBLE_EQ(measure.centreY(), -3);
  measure.Feed(90, 90, feed.packets, feed.now);  // no new packet: not counted

  feed.Hold(34, -3, 0.2);    // 30 to the left (a positive angle[0] moves left)
  feed.Hold(-18, -3, 0.2);   // 22 to the right
  feed.Hold(4, -21, 0.2);    // 18 up
  feed.Hold(4, 23.04, 0.2);  // 26.04 down
  feed.Hold(20, -3, 0.2);    // less than the left reach: it stays
  EXPECT_DOUBLE_EQ(measure.seenLeft(), 30);
  EXPECT_DOUBLE_EQ(measure.seenRight(), 22);
  EXPECT_DOUBLE_EQ(measure.seenUp(), 18);
  EXPECT_NEAR(measure.seenDown(), 26.04, 1e-9);

  const FeelMeasure::Outcome outcome = measure.Result();
  EXPECT_EQ(outcome.problem, "");
  EXPECT_THAT(outcome.notes, IsEmpty());
  const Feel& feel = outcome.feel;
  EXPECT_TRUE(feel.fitted());
  EXPECT_EQ(feel.centreX, 4);
  EXPECT_EQ(feel.centreY, -3);
  EXPECT_EQ(feel.reachLeft, 30);
  EXPECT_EQ(feel.reachRight, 22);
  EXPECT_EQ(feel.reachUp, 18);
  EXPECT_EQ(feel.reachDown, 26) << "to a tenth of a degree";
  EXPECT_EQ(feel.fastest, 650) << "what is not measured stays";
}

TEST(FeelMeasure, directionsNotTiltedOrTooFar_andAHandNotNearLevel) {
  Feel stored;
  stored.reachRight = 35;
  FeelMeasure measure(stored);
  Feeder feed{measure};
  feed.Hold(0, 0, 2.3);
  feed.Hold(120, 0, 0.2);  // beyond any reach
  feed.Hold(-5, 0, 0.2);   // within the dead zone + 2
  const FeelMeasure::Outcome outcome = measure.Result();
  EXPECT_EQ(outcome.problem, "");
  EXPECT_EQ(outcome.feel.reachLeft, 90);
  EXPECT_EQ(outcome.feel.reachRight, 35);
  EXPECT_THAT(outcome.notes,
              ElementsAre("reach left: the hand tilted 120 degrees that way; it is held at 90",
                          HasSubstr("reach right: the hand tilted only 5 degrees that way, less "
                                    "than the dead zone + 2 (10); it stays 35"),
                          HasSubstr("reach up: the hand tilted only 0 degrees"),
                          HasSubstr("reach down: the hand tilted only 0 degrees")));
  // A save sets only what was measured: the way, the centre and the reach held at 90; the
  // reaches kept and every other value stay as they are in the file when it saves.
  const FeelChange& change = outcome.change;
  EXPECT_EQ(change.way, Feel::Way::kFitted);
  for (int v = 0; v < kFeelValues; ++v) {
    const FeelValue value = static_cast<FeelValue>(v);
    SCOPED_TRACE(FeelValueName(value));
    const bool measured = value == FeelValue::kCentreX || value == FeelValue::kCentreY ||
                          value == FeelValue::kReachLeft;
    EXPECT_EQ(change.values[v].has_value(), measured);
    if (measured) {
      EXPECT_EQ(*change.values[v], FeelValueOf(outcome.feel, value));
    }
  }

  FeelMeasure early((Feel()));
  Feeder soon{early};
  soon.Hold(0, 0, 1.0);
  EXPECT_THAT(early.Result().problem, HasSubstr("the hand at rest was not measured"));

  FeelMeasure tilted((Feel()));
  Feeder askew{tilted};
  askew.Hold(70, 0, 2.5);
  EXPECT_THAT(tilted.Result().problem,
              HasSubstr("centre x 70 is out of range: give -60 to 60: is the glove level"));
}

}  // namespace
