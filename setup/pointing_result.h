// What a pointing test measured, as the pointing standard computes it: per block the mean
// movement time, the error rate, the effective width (4.133 x the standard deviation of the
// selections' end-points along the task axis), the effective index of difficulty and the
// throughput; overall the mean of the blocks' throughputs.
//
// Threading: values only; any thread.
#pragma once

#include <vector>

#include "setup/pointing_task.h"

namespace setup {

struct PointingSummary {
  int trials = 0;
  int errors = 0;                 // selections outside the target
  int overshoots = 0;             // trials in which the cursor went past the target
  double movementSeconds = 0;     // the mean time of a trial
  double creepSeconds = 0;        // the mean time of a trial's last approach
  double errorRate = 0;           // errors / trials
  double effectiveWidth = 0;      // pixels (overall: the mean of the blocks')
  double effectiveAmplitude = 0;  // the mean distance moved along the task axis, pixels
  double effectiveId = 0;         // bits (overall: the mean of the blocks')
  double throughput = 0;          // bits per second (overall: the mean of the blocks')
};

struct PointingResult {
  std::vector<PointingCondition> conditions;
  std::vector<PointingSummary> blocks;  // by condition; a block without trials is all 0
  PointingSummary overall;              // of the blocks with trials
};

// Where the selection ended along the task axis from `from` to `target`, measured from the
// target's centre: positive beyond it, negative short of it.
double AlongAxisFromTarget(const PointingTrial& trial);

// The effective width of end-points whose spread along the axis is `deviation`: 4.133 x it,
// or `width` itself when there is no spread (every selection on one line across the axis), so
// that a perfectly repeated selection still gives a finite index of difficulty.
double EffectiveWidth(double deviation, double width);

PointingResult SummarisePointing(const std::vector<PointingCondition>& conditions,
                                 const std::vector<PointingTrial>& trials);

}  // namespace setup
