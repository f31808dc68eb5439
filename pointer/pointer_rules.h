// The rules that turn a glove's tilt angles and finger flexions into pointer moves and button
// presses and releases.
//
// Threading: one PointerRules belongs to one run on the sampling worker's thread.
#pragma once

#include "pointer/pointer_actions.h"

class DataGlove;

class PointerRules {
 public:
  explicit PointerRules(PointerActions& actions) : actions_(actions) {}

  // Both button latches released; once per run, before the glove's stream starts.
  void Start();
  // One pass on the glove's values: the tilt step, then the left button, then the right.
  void Apply(const DataGlove& glove);
  // Releases each button that the rules hold, through the same release operations.
  void ReleaseHeld();

  bool leftPressed() const { return leftPressed_; }
  bool rightPressed() const { return rightPressed_; }

  // The tilt step of one axis: `gain` times angle / 90, truncated, outside the ±30 degree dead
  // zone; 0 inside it and for not-a-number.
  static int TiltStep(float angle, double gain);

 private:
  PointerActions& actions_;
  bool leftPressed_ = false;
  bool rightPressed_ = false;
};
