#include "pointer/fitted_motion.h"

#include <cmath>

int CarriedWhole(double pixels, double& carry) {
  if (pixels == 0 || !std::isfinite(pixels)) {
    carry = 0;
    return 0;
  }
  const double total = carry + pixels;
  const double whole = std::trunc(total);
  carry = total - whole;
  return static_cast<int>(whole);  // at most 5000 px/s for 0.1 s, plus the carry
}

FittedMotion::Step FittedMotion::Advance(double angle0, double angle1, double seconds) {
  if (!(seconds > 0)) seconds = 0;
  if (seconds > kMaxStepSeconds) seconds = kMaxStepSeconds;
  const FittedVelocity velocity = FittedVelocityOf(feel_, angle0, angle1);
  // A pass of no time moves nothing; only the dead zone drops what is carried.
  if (seconds == 0) {
    if (velocity.x == 0) carryX_ = 0;
    if (velocity.y == 0) carryY_ = 0;
    return {0, 0};
  }
  return {CarriedWhole(velocity.x * seconds, carryX_), CarriedWhole(velocity.y * seconds, carryY_)};
}

void FittedMotion::DropCarry() {
  carryX_ = 0;
  carryY_ = 0;
}

void FittedMotion::SetFeel(const Feel& feel) {
  feel_ = feel;
  DropCarry();
}
