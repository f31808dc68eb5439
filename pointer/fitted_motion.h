// The fitted motion of one run: the pixels that each applied packet moves, paced by the time
// since the packet before, with the fraction of a pixel carried to the next packet.
//
// Threading: belongs to one run's rules on the sampling worker's thread.
#pragma once

#include "pointer/feel.h"

// The whole steps of `carry + amount`, keeping the fraction in `carry`; an axis that does not
// move (the dead zone) forgets what it carried.
int CarriedWhole(double amount, double& carry);

class FittedMotion {
 public:
  // The longest time one packet is paced for: a stalled or silent stream never makes a jump.
  static constexpr double kMaxStepSeconds = 0.1;

  explicit FittedMotion(const Feel& feel = Feel()) : feel_(feel) {}

  struct Step {
    int dx;
    int dy;
  };
  // The whole pixels to move for a packet applied `seconds` after the previous one (held at
  // kMaxStepSeconds; nothing for a negative or not-a-number time). An axis inside the dead
  // zone moves nothing and drops its carry.
  Step Advance(double angle0, double angle1, double seconds);
  // Forgets the fractions carried (a pause, a device's return, the start of a run).
  void DropCarry();

  const Feel& feel() const { return feel_; }
  void SetFeel(const Feel& feel);

 private:
  Feel feel_;
  double carryX_ = 0;
  double carryY_ = 0;
};
