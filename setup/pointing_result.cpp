/*
 * Computes speed and accuracy figures from the trials of a pointing test. SummarisePointing sorts
 * the trials by condition and hands each group to Block, which projects every end-point onto its
 * trial's axis and derives spread, effective width, difficulty and throughput. The overall figures
 * are then combined from the blocks that have trials.
 */
#include "setup/pointing_result.h"

#include <cmath>

namespace setup {

namespace {

// The effective width's factor: the width that holds 96 % of normally spread selections.
constexpr double kSpreadToWidth = 4.133;

PointingSummary Block(const std::vector<PointingTrial>& trials,
                      const PointingCondition& condition) {
  PointingSummary s;
  s.trials = static_cast<int>(trials.size());
  // An empty block returns all zeros, before any division by its count.
  if (trials.empty()) return s;
  double along = 0, amplitude = 0, seconds = 0, creep = 0;
  for (const PointingTrial& t : trials) {
    if (!t.hit) ++s.errors;
    if (t.overshoot) ++s.overshoots;
    const double dx = AlongAxisFromTarget(t);
    along += dx;
    // The distance really covered along the axis: for a target 256 away and a selection 10 short
    // of its centre, 256 - 10 = 246.
    amplitude += std::hypot(t.target.x - t.from.x, t.target.y - t.from.y) + dx;
    seconds += t.seconds;
    creep += t.creepSeconds;
  }
  const double n = s.trials;
  const double mean = along / n;
  double squares = 0;
  for (const PointingTrial& t : trials) {
    const double d = AlongAxisFromTarget(t) - mean;
    squares += d * d;
  }
  // The sample deviation divides by n - 1, so a single trial has none; it gets 0, and
  // EffectiveWidth then falls back to the target's width.
  const double deviation = s.trials > 1 ? std::sqrt(squares / (n - 1)) : 0;
  s.movementSeconds = seconds / n;
  s.creepSeconds = creep / n;
  s.errorRate = s.errors / n;
  s.effectiveWidth = EffectiveWidth(deviation, condition.width);
  s.effectiveAmplitude = amplitude / n;
  // An amplitude of 256 with a width of 32 gives log2(9), about 3.17 bits.
  s.effectiveId = std::log2(s.effectiveAmplitude / s.effectiveWidth + 1);
  s.throughput = s.movementSeconds > 0 ? s.effectiveId / s.movementSeconds : 0;
  return s;
}

}  // namespace

double AlongAxisFromTarget(const PointingTrial& trial) {
  const double ax = trial.target.x - trial.from.x, ay = trial.target.y - trial.from.y;
  const double amplitude = std::hypot(ax, ay);
  // Start and target at one point leave no axis to project on, and the division below would fail.
  // Otherwise, from (0,0) to a target at (100,0), an end at (110,5) gives 110 - 100 = 10; the 5
  // sideways does not count.
  if (!(amplitude > 0)) return 0;
  return ((trial.end.x - trial.from.x) * ax + (trial.end.y - trial.from.y) * ay) / amplitude -
         amplitude;
}

double EffectiveWidth(double deviation, double width) {
  // Below a millionth of a pixel the spread is the arithmetic's rounding, not the hand's.
  return deviation > 1e-6 ? kSpreadToWidth * deviation : width;
}

PointingResult SummarisePointing(const std::vector<PointingCondition>& conditions,
                                 const std::vector<PointingTrial>& trials) {
  PointingResult result;
  result.conditions = conditions;
  int blocks = 0;
  double seconds = 0, creep = 0;
  for (std::size_t c = 0; c < conditions.size(); ++c) {
    std::vector<PointingTrial> mine;
    for (const PointingTrial& t : trials)
      if (t.condition == static_cast<int>(c)) mine.push_back(t);
    // Added even when empty, so that blocks and conditions keep the same index.
    result.blocks.push_back(Block(mine, conditions[c]));
    const PointingSummary& b = result.blocks.back();
    if (!b.trials) continue;
    ++blocks;
    PointingSummary& o = result.overall;
    o.trials += b.trials;
    o.errors += b.errors;
    o.overshoots += b.overshoots;
    // Times are weighted by trials, so they end as means over trials, while width, amplitude,
    // difficulty and throughput count once per block: throughputs of 4 and 6 give 5 however many
    // trials each block had.
    seconds += b.movementSeconds * b.trials;
    creep += b.creepSeconds * b.trials;
    o.effectiveWidth += b.effectiveWidth;
    o.effectiveAmplitude += b.effectiveAmplitude;
    o.effectiveId += b.effectiveId;
    o.throughput += b.throughput;
  }
  PointingSummary& o = result.overall;
  if (!blocks) return result;
  o.movementSeconds = seconds / o.trials;
  o.creepSeconds = creep / o.trials;
  o.errorRate = static_cast<double>(o.errors) / o.trials;
  o.effectiveWidth /= blocks;
  o.effectiveAmplitude /= blocks;
  o.effectiveId /= blocks;
  o.throughput /= blocks;
  return result;
}

}  // namespace setup
