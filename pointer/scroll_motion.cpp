/*
 * Runs the tilt through the fitted motion's velocity with lines per second as its speeds, and
 * carries fractions of a unit between packets.
 */
#include "pointer/scroll_motion.h"

#include "pointer/fitted_motion.h"

void ScrollMotion::Set(const Feel& geometry, const FingerMap& map) {
  speeds_ = geometry;
  speeds_.slowest = map.scrollSlowest;
  speeds_.fastest = map.scrollFastest;
  reverse_ = map.scrollReverse;
  DropCarry();
}

ScrollMotion::Step ScrollMotion::Advance(double angle0, double angle1, double seconds) {
  if (!(seconds > 0)) seconds = 0;
  if (seconds > FittedMotion::kMaxStepSeconds) seconds = FittedMotion::kMaxStepSeconds;
  const FittedVelocity v = FittedVelocityOf(speeds_, angle0, angle1);
  // The pointer's velocity has y downwards; the wheel counts up.
  const double sign = reverse_ ? -1.0 : 1.0;
  // At 2 lines per second downwards for 0.05 s, not reversed, this is -2 * 120 * 0.05 = -12 units.
  const double up = -v.y * sign * kUnitsPerLine * seconds;
  const double right = v.x * sign * kUnitsPerLine * seconds;
  // With no time elapsed, a moving axis keeps its carry and one without velocity loses it.
  if (seconds == 0) {
    if (v.y == 0) carryUp_ = 0;
    if (v.x == 0) carryRight_ = 0;
    return {0, 0};
  }
  return {CarriedWhole(up, carryUp_), CarriedWhole(right, carryRight_)};
}

void ScrollMotion::DropCarry() {
  carryUp_ = 0;
  carryRight_ = 0;
}
