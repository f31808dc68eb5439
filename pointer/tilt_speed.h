// The pointer's speed that a glove's tilt gives now, in pixels per second, in either way: the
// fitted motion's velocity, or the classic rules' step per packet times the packets that
// arrive a second (the classic step is paced by packets, not by time). For views that show
// what a tilt would do.
//
// Threading: values only; any thread.
#pragma once

#include "pointer/feel.h"

struct TiltVelocity {
  double x;  // to the right
  double y;  // downwards
};

TiltVelocity TiltVelocityOf(const Feel& feel, double angle0, double angle1,
                            double packetsPerSecond);
