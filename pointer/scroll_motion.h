// The scrolling of one run while a `scroll` finger is bent: the hand's tilt, read with the
// glove's fitted centre, dead zone, reaches and curve, scrolls between the map's slowest and
// fastest lines per second, paced by the time since the packet before, with the fraction of a
// line's step carried to the next packet.
//
// Threading: belongs to one run's rules on the sampling worker's thread.
#pragma once

#include "pointer/feel.h"
#include "pointer/finger_map.h"

class ScrollMotion {
 public:
  // The steps a line is cut into, as wheels with a fine resolution count them.
  static constexpr int kUnitsPerLine = 120;

  // `geometry`: the glove's fitted values (whatever way it moves); the speeds from `map`.
  void Set(const Feel& geometry, const FingerMap& map);

  struct Step {
    int up;     // 1/120 lines; above 0 scrolls up, below 0 down
    int right;  // 1/120 lines; above 0 scrolls right, below 0 left
  };
  // What a packet applied `seconds` after the previous one scrolls (held at the fitted
  // motion's longest step). Each way goes as the pointer would: a tilt that would move the
  // pointer down scrolls down, unless the map reverses it. An axis inside the dead zone
  // scrolls nothing and drops its carry.
  Step Advance(double angle0, double angle1, double seconds);
  void DropCarry();

 private:
  Feel speeds_;  // the geometry with the scroll speeds in lines per second
  bool reverse_ = false;
  double carryUp_ = 0;
  double carryRight_ = 0;
};
