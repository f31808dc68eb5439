// The rules that turn a glove's tilt angles and finger flexions into pointer moves and button
// presses and releases: the classic fingers of the glove's hand, or its finger map (see
// FingerActions) once one is set.
//
// Threading: one PointerRules belongs to one run on the sampling worker's thread.
#pragma once

#include <cstdint>

#include "pointer/feel.h"
#include "pointer/finger_actions.h"
#include "pointer/finger_map.h"
#include "pointer/fitted_motion.h"
#include "pointer/pointer_actions.h"
#include "pointer/position_motion.h"

class DataGlove;

class PointerRules {
 public:
  explicit PointerRules(PointerActions& actions) : actions_(actions), fingers_(actions) {}

  // Both button latches released and the fitted motion's carry dropped, and with a finger map
  // the hand to be seen open before any finger acts; once per run, before the glove's stream
  // starts.
  void Start();
  // One pass of the classic rules on the glove's values: the tilt step, then the left button,
  // then the right.
  void Apply(const DataGlove& glove);
  // The way the tilt moves the pointer from now on (classic unless set).
  void SetFeel(const Feel& feel);
  const Feel& feel() const { return motion_.feel(); }
  // One pass in the glove's way. Classic: Apply, whatever the pass brought. Fitted: a pass that
  // brought a new packet moves by the fitted motion for `seconds` since the previous applied
  // packet, one that brought none moves nothing; then the buttons as in Apply. Position: as
  // fitted, with the pointer put where the tilt points.
  void Apply(const DataGlove& glove, bool newPacket, double seconds);
  // What the fingers do from now on: the map where it is on, the classic fingers otherwise;
  // `geometry` holds the glove's fitted values, which a `scroll` finger's scrolling follows.
  void SetFingers(const FingerMap& map, const Feel& geometry);
  const FingerMap& fingers() const { return fingers_.map(); }
  // While the run is paused: only a `pause` finger is followed.
  void WatchPause(const DataGlove& glove, double seconds);
  // True once after a `pause` finger was held bent long enough to pause or resume the run.
  bool TakePauseToggle() { return fingers_.TakePauseToggle(); }
  // A `scroll` finger is bent: the tilt scrolls and the pointer stays.
  bool scrolling() const { return fingers_.on() && fingers_.scrolling(); }
  bool dragHeld() const { return fingers_.dragHeld(); }
  // Forgets the fraction of a pixel carried (a pause, a device's return).
  void DropCarry() {
    motion_.DropCarry();
    position_.Reset();
  }
  // Releases each button that the rules hold, through the same release operations, a drag
  // included.
  void ReleaseHeld();

  bool leftPressed() const { return leftPressed_ || fingers_.leftDown(); }
  bool rightPressed() const { return rightPressed_ || fingers_.rightDown(); }

  // The tilt step of one axis: `gain` times angle / 90, truncated, outside the ±30 degree dead
  // zone; 0 inside it and for not-a-number.
  static int TiltStep(float angle, double gain);
  // The horizontal and vertical steps of one pass for the glove's two tilt angles.
  static int StepX(float angle) { return TiltStep(angle, -10.0); }
  static int StepY(float angle) { return TiltStep(angle, 10.0); }
  // Degrees of tilt either side of level that move nothing.
  static constexpr double kDeadZone = 30.0;

  // What a finger does in the rules, for views that show them (the set-up window).
  enum class Button { kNone, kLeft, kRight };
  struct Thresholds {
    double press;    // a finger above this presses its button
    double release;  // the button is let go once all its fingers are below this
  };
  // The button that `finger` drives for a glove of hand `type`; kNone for a hand that is
  // neither right (0) nor left (1).
  static Button ButtonOf(std::int32_t type, int finger);
  static Thresholds ThresholdsOf(Button button);

 private:
  // True when a button was pressed or released.
  bool ApplyButtons(const DataGlove& glove);
  // Whether a finger of a button that is up has bent past the share of its press at which the
  // position way holds the pointer for the click.
  bool Nearing(const DataGlove& glove) const;
  // The tilt's move of one pass: classic every pass, fitted and position for a new packet only
  // (`nearing`: a button's finger is on its way to the press).
  void Move(const DataGlove& glove, bool newPacket, double seconds, bool nearing);
  // One pass by the finger map: the fingers read, then the tilt moves (or scrolls while a
  // `scroll` finger is bent), then the button events.
  void ApplyMapped(const DataGlove& glove, bool newPacket, double seconds);

  PointerActions& actions_;
  FittedMotion motion_;
  PositionMotion position_;
  FingerActions fingers_;
  bool leftPressed_ = false;
  bool rightPressed_ = false;
};
