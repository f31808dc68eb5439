// The suggestion after a pointing test: one sentence of what to change in the glove's feel and
// why, and the change itself, for a button to save. In order: the cursor drifting while the
// hand rested (widen the dead zone, or measure the centre again), many targets overshot (lower
// the fastest speed), a long creep at the end of a move (raise the slowest). A glove that
// moves classic has no values to change: the suggestion is the fitted way.
//
// Threading: values only; any thread.
#pragma once

#include <string>

#include "pointer/feel.h"
#include "pointer/feel_store.h"
#include "setup/pointing_result.h"

namespace setup {

struct PointingAdvice {
  std::string sentence;  // what to change and why; always said
  FeelChange change;     // what a save sets; nothing when there is nothing to apply
  Feel changed;          // the feel with the change applied
  bool applicable() const { return change.way.has_value() || change.anyValue(); }
};

// Drift at rest: more than this many pixels while the hand rested.
constexpr double kDriftPixels = 8;
// Overshoots: more than this share of the trials.
constexpr double kOvershootShare = 0.25;
// Creep: the last approach takes more than this share of a move, and at least this long.
constexpr double kCreepShare = 0.45;
constexpr double kCreepSeconds = 0.6;

PointingAdvice AdviseOnPointing(const Feel& feel, const PointingResult& result, double restDrift);

}  // namespace setup

namespace setup {

// What changed from one test to the next, for a list of past tests: the throughput's
// difference and the way and values that differ ("+0.42 bits/s; fastest 1000 to 800").
std::string DescribePointingChange(const Feel& before, double throughputBefore, const Feel& after,
                                   double throughputAfter);

}  // namespace setup
