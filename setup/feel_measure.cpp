/*
 * Turns a stream of tilt samples into a centre and four reaches. Feed moves the step forward from
 * waiting to rest to reach, never back: the rest step sums angles, and the reach step keeps the
 * largest deviation from their average. Result reads those sums and maxima without changing them,
 * so it can be asked at any time, and lays them over the stored feel.
 */
#include "setup/feel_measure.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "glove/data_glove.h"

namespace setup {

namespace {

// Tenths of a degree: finer than a hand can hold, and short in the file.
double Tenths(double degrees) { return std::round(degrees * 10) / 10; }

std::string Degrees(double degrees) {
  std::ostringstream text;
  // The classic locale writes the decimal point as a dot whatever the program's locale: 12.34
  // gives "12.3", and 2.0 gives "2".
  text.imbue(std::locale::classic());
  text << Tenths(degrees);
  return text.str();
}

}  // namespace

FeelMeasure::FeelMeasure(const Feel& stored) : stored_(stored) {}

void FeelMeasure::Feed(double angle0, double angle1, std::uint64_t packets, double seconds) {
  if (packets <= packets_) return;
  packets_ = packets;
  lastSeconds_ = seconds;
  // Checked after the packet count and time are taken, so restLeft still counts down; one NaN
  // added to the sums would spoil the centre for good.
  if (!std::isfinite(angle0) || !std::isfinite(angle1)) return;
  // The angles are averages of the last samples: they mean the hand once all are real ones.
  if (step_ == Step::kWaiting) {
    if (packets < static_cast<std::uint64_t>(DataGlove::kWindow)) return;
    step_ = Step::kRest;
    // The sample that ends the wait falls through and is the first of the average. If it comes at
    // 1.3 s, rest samples are summed until 3.3 s, and the first at or after that already counts as
    // reach.
    restUntil_ = seconds + kRestSeconds;
  }
  if (step_ == Step::kRest) {
    if (seconds < restUntil_ || restSamples_ == 0) {
      sumX_ += angle0;
      sumY_ += angle1;
      ++restSamples_;
      return;
    }
    step_ = Step::kReach;
  }
  // The centre is fixed by now, as the sums no longer grow. With a centre of 5, an angle0 of -20
  // gives t0 = -25: right_ becomes at least 25 and left_ stays as it was.
  const double t0 = angle0 - centreX();
  const double t1 = angle1 - centreY();
  left_ = std::max(left_, t0);  // a positive angle[0] moves left
  right_ = std::max(right_, -t0);
  down_ = std::max(down_, t1);  // a positive angle[1] moves down
  up_ = std::max(up_, -t1);
}

double FeelMeasure::restLeft() const {
  return step_ == Step::kRest ? std::max(0.0, restUntil_ - lastSeconds_) : 0.0;
}

double FeelMeasure::centreX() const { return restSamples_ ? sumX_ / restSamples_ : 0; }
double FeelMeasure::centreY() const { return restSamples_ ? sumY_ / restSamples_ : 0; }

FeelMeasure::Outcome FeelMeasure::Result() const {
  Outcome outcome;
  outcome.feel = stored_;
  outcome.feel.way = Feel::Way::kFitted;
  // Returning here leaves `change` without any value, and `problem` tells the caller not to save.
  if (!Complete()) {
    outcome.problem = "the hand at rest was not measured for " + Degrees(kRestSeconds) +
                      " seconds: nothing was measured";
    return outcome;
  }
  outcome.feel.centreX = Tenths(centreX());
  outcome.feel.centreY = Tenths(centreY());
  outcome.change.way = Feel::Way::kFitted;
  outcome.change.Set(FeelValue::kCentreX, outcome.feel.centreX);
  outcome.change.Set(FeelValue::kCentreY, outcome.feel.centreY);
  for (FeelValue centre : {FeelValue::kCentreX, FeelValue::kCentreY}) {
    const std::string problem = FeelValueProblem(outcome.feel, centre);
    // Only the first problem is kept, so a bad centreX is reported before a bad centreY.
    if (!problem.empty() && outcome.problem.empty())
      outcome.problem = problem + ": is the glove level when the hand rests?";
  }
  const struct {
    FeelValue value;
    double seen;
  } reaches[] = {{FeelValue::kReachLeft, left_},
                 {FeelValue::kReachRight, right_},
                 {FeelValue::kReachUp, up_},
                 {FeelValue::kReachDown, down_}};
  for (const auto& reach : reaches) {
    const FeelRange range = FeelRangeOf(outcome.feel, reach.value);
    const std::string name = FeelValueName(reach.value);
    const double seen = Tenths(reach.seen);
    // The rounded value is compared, the same one the note shows: 11.96 counts as 12.0 and passes
    // a low end of 12. A reach skipped here is not set in `change` either.
    if (seen < range.low) {
      outcome.notes.push_back(name + ": the hand tilted only " + Degrees(seen) +
                              " degrees that way, less than the dead zone + 2 (" +
                              Degrees(range.low) + "); it stays " +
                              Degrees(FeelValueOf(stored_, reach.value)));
      continue;
    }
    if (seen > range.high) {
      outcome.notes.push_back(name + ": the hand tilted " + Degrees(seen) +
                              " degrees that way; it is held at " + Degrees(range.high));
      SetFeelValue(outcome.feel, reach.value, range.high);
      outcome.change.Set(reach.value, range.high);
      continue;
    }
    SetFeelValue(outcome.feel, reach.value, seen);
    outcome.change.Set(reach.value, seen);
  }
  // The feel as a whole is checked last, with all reaches in place, and does not replace a
  // centre's problem.
  if (outcome.problem.empty()) outcome.problem = FeelProblem(outcome.feel);
  return outcome;
}

}  // namespace setup
