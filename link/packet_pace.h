// The time between the packets that a run applies, for the fitted motion: read when a packet
// arrives, measured from the previous applied packet, held at the motion's longest step.
//
// Threading: belongs to the sampling worker's thread.
#pragma once

#include <chrono>

#include "pointer/fitted_motion.h"

class PacketPace {
 public:
  using Clock = std::chrono::steady_clock;

  // Seconds since the previous applied packet, at most FittedMotion::kMaxStepSeconds; 0 for the
  // first packet after the start or a Restart, which has nothing to be paced from.
  double Applied(Clock::time_point arrived) {
    const bool first = !started_;
    const double seconds = std::chrono::duration<double>(arrived - last_).count();
    last_ = arrived;
    started_ = true;
    if (first || !(seconds > 0)) return 0;
    return seconds < FittedMotion::kMaxStepSeconds ? seconds : FittedMotion::kMaxStepSeconds;
  }
  // The next packet starts afresh (a pause, a device's return).
  void Restart() { started_ = false; }

 private:
  bool started_ = false;
  Clock::time_point last_;
};
