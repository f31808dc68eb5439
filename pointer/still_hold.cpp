/*
 * Passes the hand's tilt through or repeats the one shown last, switching between resting and
 * moving by distance, speed and time.
 */
#include "pointer/still_hold.h"

#include <cmath>

namespace {

double Distance(StillHold::Tilt a, StillHold::Tilt b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

StillHold::Tilt StillHold::Next(Tilt tilt, double now, double speed, bool nearing) {
  if (!placed_) {
    placed_ = true;
    resting_ = still_ > 0;
    shown_ = settling_ = tilt;
    settlingSince_ = now;
    return shown_;
  }
  const bool deliberate = speed > kDeliberateSpeed;
  // Returns before the settling state is touched, so the settling time keeps running during a
  // hold.
  if (!deliberate && (nearing || now < holdUntil_)) return shown_;
  if (resting_) {
    if (Distance(tilt, shown_) <= still_ && !deliberate) return shown_;
    resting_ = false;
    settling_ = tilt;
    settlingSince_ = now;
  }
  shown_ = tilt;
  if (still_ > 0) {
    if (Distance(tilt, settling_) > still_) {
      settling_ = tilt;
      settlingSince_ = now;
    } else if (now - settlingSince_ >= kSettleSeconds) {
      resting_ = true;
    }
  }
  return shown_;
}

void StillHold::Reset() {
  placed_ = false;
  resting_ = false;
  // Lies before a clock that starts at 0, so no click hold remains.
  holdUntil_ = -1;
}
