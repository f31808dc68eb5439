// An adaptive low-pass on the two tilt axes together: its cut-off rises with the hand's speed,
// so a fast move comes through with little lag and a nearly still hand is smoothed hard (the
// "1 euro" filter). The speed is the length of the smoothed rate of change of both axes.
//
// Threading: belongs to one run's rules on the sampling worker's thread.
#pragma once

class OneEuroFilter {
 public:
  // The cut-off of the rate of change that drives the adaptation, Hz.
  static constexpr double kRateCutoff = 1.0;

  // `minCutoff` Hz while still (0: no smoothing, the tilt passes as it is), rising by `beta` Hz
  // for each degree per second of the hand's speed.
  OneEuroFilter(double minCutoff, double beta) : minCutoff_(minCutoff), beta_(beta) {}

  struct Point {
    double x;
    double y;
  };
  // The smoothed point for one taken `seconds` after the previous one. The first point after
  // a Reset passes as it is; a pass of no time (or not a number) gives the previous point.
  Point Filter(Point raw, double seconds);
  // The hand's speed from the last Filter, degrees per second (0 after a Reset).
  double speed() const { return speed_; }
  void Reset() { started_ = false; }

 private:
  double minCutoff_;
  double beta_;
  bool started_ = false;
  Point raw_{0, 0};
  Point smooth_{0, 0};
  Point rate_{0, 0};
  double speed_ = 0;
};
