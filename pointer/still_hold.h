// What keeps the pointer where it is in the position way: the still zone (the hand resting
// within `still` degrees of where the pointer was left) and the click hold (a button's finger
// bending towards its press, and `click hold` ms after a press and after a release), so that
// the wrist's small movements with a finger do not move a click off its target. A fast,
// deliberate move always goes through.
//
// Threading: belongs to one run's rules on the sampling worker's thread.
#pragma once

class StillHold {
 public:
  // A hand faster than this, degrees per second, moves the pointer whatever holds it.
  static constexpr double kDeliberateSpeed = 60;
  // A moving hand that stays within the still zone this long is at rest again, seconds.
  static constexpr double kSettleSeconds = 0.1;

  StillHold(double still, double clickHoldMs) : still_(still), clickHold_(clickHoldMs / 1000) {}

  struct Tilt {
    double x;
    double y;
  };
  // The tilt the pointer shows for the hand's `tilt` at `now` seconds, with the hand's
  // `speed` in degrees per second; `nearing` while a button's finger bends towards its press.
  Tilt Next(Tilt tilt, double now, double speed, bool nearing);
  // A press or a release at `now`: the pointer holds for the click hold from then.
  void Clicked(double now) { holdUntil_ = now + clickHold_; }
  // Forgets where the pointer was left: the next tilt places it.
  void Reset();

 private:
  double still_;
  double clickHold_;
  bool placed_ = false;
  bool resting_ = false;
  Tilt shown_{0, 0};
  Tilt settling_{0, 0};  // where a moving hand was when it last left the still zone around it
  double settlingSince_ = 0;
  double holdUntil_ = -1;
};
