/*
 * Lays out the targets and runs the task as a small state machine fed with cursor positions and
 * selections. Move first measures a resting period, then notes during each trial when the cursor
 * came near the target and whether it went past. Select starts a block, closes a trial with what
 * Move noted, and steps on to the next target or block. For one packet, Move should therefore come
 * before Select.
 */
#include "setup/pointing_task.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace setup {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Distance(PointingPoint a, PointingPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

std::vector<PointingCondition> DefaultPointingConditions(double scale) {
  std::vector<PointingCondition> conditions;
  for (double width : {16.0, 32.0, 64.0})
    for (double distance : {256.0, 512.0}) conditions.push_back({width * scale, distance * scale});
  return conditions;
}

double FittingPointingScale(const std::vector<PointingCondition>& conditions, double scale,
                            double width, double height) {
  double needed = 0;
  // Targets sit with their centres on the circle, so half a width sticks out on each side. A
  // circle of 512 with targets of 64 needs 576; an area 288 high then gives at most 0.5.
  for (const PointingCondition& c : conditions) needed = std::max(needed, c.distance + c.width);
  if (!(needed > 0)) return scale;
  return std::min(scale, std::min(width, height) / needed);
}

int PointingTargetAt(int step, int targets) {
  if (targets <= 0) return 0;
  // Half the count rounded up is the stride, 7 for 13. An even count would fail to visit all
  // targets: with 12 the stride 6 only swaps between 0 and 6. The product is widened so that it
  // cannot overflow an int.
  return static_cast<int>((static_cast<long long>(step) * ((targets + 1) / 2)) % targets);
}

PointingPoint PointingTargetCentre(PointingPoint centre, double distance, int index, int targets) {
  const double angle = 2 * kPi * index / targets;
  return {centre.x + distance / 2 * std::sin(angle), centre.y - distance / 2 * std::cos(angle)};
}

PointingTask::PointingTask(PointingPoint centre, std::vector<PointingCondition> conditions,
                           int targets)
    : centre_(centre), conditions_(std::move(conditions)), targets_(targets) {}

PointingPoint PointingTask::TargetCentre(int index) const {
  // Once done, `block_` is one past the last condition and must not be used as an index.
  if (done()) return centre_;
  return PointingTargetCentre(centre_, conditions_[block_].distance, index, targets_);
}

PointingPoint PointingTask::litCentre() const { return TargetCentre(litTarget()); }

void PointingTask::Move(PointingPoint at, double seconds) {
  if (!restDone_) {
    // The rest is timed from the first position received, not from construction. Drift adds up the
    // path, so moving 3 pixels out and 3 back counts as 6.
    if (!restBegun_) {
      restBegun_ = true;
      restUntil_ = seconds + kRestSeconds;
    } else {
      restDrift_ += Distance(at, last_);
    }
    last_ = at;
    if (seconds >= restUntil_) restDone_ = true;
    return;
  }
  last_ = at;
  if (done() || !blockStarted()) return;
  const PointingPoint target = litCentre();
  const double width = conditions_[block_].width;
  // One and a half widths from the centre is one width from the rim: 48 pixels for a width of 32.
  // Only the first time is kept, even if the cursor leaves again. A negative value means not yet,
  // so times must not be negative.
  if (near_ < 0 && Distance(at, target) <= width * 1.5) near_ = seconds;
  // How far along the line from the start to the target the cursor has come.
  const double ax = target.x - from_.x, ay = target.y - from_.y;
  const double amplitude = std::hypot(ax, ay);
  if (amplitude > 0) {
    // The projection ignores sideways error: with a target 256 away and 32 wide, the cursor is
    // past once it is beyond 272 along the line, wherever it is across it.
    const double along = ((at.x - from_.x) * ax + (at.y - from_.y) * ay) / amplitude;
    if (along > amplitude + width / 2) past_ = true;
  }
}

void PointingTask::BeginTrial(PointingPoint from, double seconds) {
  from_ = from;
  began_ = seconds;
  near_ = -1;
  past_ = false;
}

void PointingTask::Select(PointingPoint at, double seconds) {
  if (!restDone_ || done()) return;
  const PointingCondition& condition = conditions_[block_];
  const PointingPoint target = litCentre();
  const bool hit = Distance(at, target) <= condition.width / 2;
  if (!blockStarted()) {
    // A miss before the block has started is ignored, so the first trial starts from a selection
    // on the target.
    if (!hit) return;
    ++step_;
    BeginTrial(at, seconds);
    return;
  }
  PointingTrial trial;
  trial.condition = block_;
  trial.number = step_;
  trial.from = from_;
  trial.target = target;
  trial.end = at;
  trial.seconds = seconds - began_;
  trial.creepSeconds = near_ < 0 ? 0 : seconds - near_;
  trial.hit = hit;
  trial.overshoot = past_;
  trials_.push_back(trial);
  // Trial `targets_` is the one that returns to target 0, and it closes the block. The next block
  // waits for its own first hit.
  if (step_ >= targets_) {
    ++block_;
    step_ = 0;
    return;
  }
  ++step_;
  // The next trial starts where this selection really fell, hit or miss, so trials follow one
  // another without a gap.
  BeginTrial(at, seconds);
}

}  // namespace setup
