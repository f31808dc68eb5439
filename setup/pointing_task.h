// The multidirectional pointing task: round targets on a circle, one lit at a time, each next
// one across the circle, in blocks of one target width and circle size each. The cursor's path
// and its selections come in; every selection after a block's first ends one trial, a hit or a
// miss, with where it ended, how long it took and whether the cursor went past the target.
// Positions are in pixels, x to the right and y downwards; times in seconds on any one clock.
//
// Threading: values only; one thread at a time.
#pragma once

#include <vector>

namespace setup {

struct PointingPoint {
  double x = 0;
  double y = 0;
};

// One block's targets: their diameter and the diameter of the circle they sit on.
struct PointingCondition {
  double width = 0;
  double distance = 0;
};

// Widths 16, 32 and 64 on circles of 256 and 512, times `scale`, the narrowest first.
std::vector<PointingCondition> DefaultPointingConditions(double scale = 1);
// The largest scale (up to `scale`) at which every condition's circle and its targets fit in a
// `width` x `height` area.
double FittingPointingScale(const std::vector<PointingCondition>& conditions, double scale,
                            double width, double height);

// The index of the target lit `step`th in a block of `targets` (odd): 0, then across the
// circle each time (0, 7, 1, 8, ... for 13), so that every target is lit once in `targets`
// steps and the step after them lights 0 again.
int PointingTargetAt(int step, int targets);
// Where target `index` of `targets` sits on a circle of `distance` around `centre`: the first
// at the top, the others clockwise.
PointingPoint PointingTargetCentre(PointingPoint centre, double distance, int index, int targets);

struct PointingTrial {
  int condition = 0;        // index into the task's conditions
  int number = 0;           // 1 ... targets within its block
  PointingPoint from;       // where the previous selection was made
  PointingPoint target;     // the lit target's centre
  PointingPoint end;        // where this selection was made
  double seconds = 0;       // from the previous selection to this one
  double creepSeconds = 0;  // from the cursor's first coming within one width of the target
                            // rim to the selection
  bool hit = false;         // the selection was inside the target
  bool overshoot = false;   // the cursor went past the target's far rim along the task axis
};

class PointingTask {
 public:
  static constexpr int kTargets = 13;
  // How long the cursor is watched before the first target lights, while the hand rests.
  static constexpr double kRestSeconds = 2;

  PointingTask(PointingPoint centre, std::vector<PointingCondition> conditions,
               int targets = kTargets);

  // The cursor is at `at` at time `seconds`.
  void Move(PointingPoint at, double seconds);
  // A selection (the left button pressed) at `at`. A block's first selection starts it when it
  // is on the lit target and is no trial; any other is ignored. Every later one ends a trial.
  void Select(PointingPoint at, double seconds);

  // Still watching the resting hand: no target is lit.
  bool resting() const { return !restDone_; }
  // How far the cursor went while the hand rested, pixels.
  double restDrift() const { return restDrift_; }
  // Every block is done.
  bool done() const { return block_ >= static_cast<int>(conditions_.size()); }
  // The block's first selection has been made.
  bool blockStarted() const { return step_ > 0; }
  int block() const { return block_; }
  int step() const { return step_; }
  int targets() const { return targets_; }
  PointingPoint centre() const { return centre_; }
  const std::vector<PointingCondition>& conditions() const { return conditions_; }
  // The lit target's index and centre (block and step as they are; meaningless once done).
  int litTarget() const { return PointingTargetAt(step_, targets_); }
  PointingPoint litCentre() const;
  PointingPoint TargetCentre(int index) const;
  const std::vector<PointingTrial>& trials() const { return trials_; }

 private:
  void BeginTrial(PointingPoint from, double seconds);

  PointingPoint centre_;
  std::vector<PointingCondition> conditions_;
  int targets_;
  int block_ = 0;
  int step_ = 0;
  bool restDone_ = false;
  bool restBegun_ = false;
  double restUntil_ = 0;
  double restDrift_ = 0;
  PointingPoint last_;
  // The trial under way.
  PointingPoint from_;
  double began_ = 0;
  double near_ = -1;  // when the cursor first came near the target; -1 not yet
  bool past_ = false;
  std::vector<PointingTrial> trials_;
};

}  // namespace setup
