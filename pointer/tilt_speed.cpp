#include "pointer/tilt_speed.h"

#include <cmath>

#include "pointer/pointer_rules.h"

TiltVelocity TiltVelocityOf(const Feel& feel, double angle0, double angle1,
                            double packetsPerSecond) {
  // The position way has no speed: the tilt sets a place (see pointer/position_motion.h).
  if (feel.position()) return {0, 0};
  if (feel.fitted()) {
    const FittedVelocity v = FittedVelocityOf(feel, angle0, angle1);
    return {v.x, v.y};
  }
  const double rate =
      std::isfinite(packetsPerSecond) && packetsPerSecond > 0 ? packetsPerSecond : 0;
  return {PointerRules::StepX(static_cast<float>(angle0)) * rate,
          PointerRules::StepY(static_cast<float>(angle1)) * rate};
}
