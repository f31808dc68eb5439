// The actions of a glove's fingers by its finger map, in one run. Each action is taken as the
// classic buttons are: it begins when any of its fingers rises above its press threshold and
// ends once all of them are below its release threshold. The left, right and middle buttons are
// held while it lasts; a `double` finger's bend is a double click of
// the left button; a `drag` finger's bend presses the left button and its next bend lets it go;
// while a `scroll` finger is bent the tilt scrolls; a `pause` finger held bent for 1.5 s asks
// for the run's pause or resume.
//
// A safe start: after Start and after ReleaseHeld (a pause, the glove gone) no finger acts until
// the hand has been seen open, every finger below its release threshold, once.
//
// Threading: belongs to one run's rules on the sampling worker's thread.
#pragma once

#include "pointer/feel.h"
#include "pointer/finger_map.h"
#include "pointer/pointer_actions.h"
#include "pointer/scroll_motion.h"

class DataGlove;

class FingerActions {
 public:
  explicit FingerActions(PointerActions& actions) : actions_(actions) {}

  // `geometry`: the glove's fitted values, which place the scrolling's dead zone and reaches.
  void SetMap(const FingerMap& map, const Feel& geometry);
  const FingerMap& map() const { return map_; }
  bool on() const { return map_.on; }

  // Everything released without a release sent, the hand to be seen open again.
  void Start();
  // Reads the fingers of one pass, `seconds` after the previous packet (0 for a pass without
  // one): which actions are on now, and how long the pause has been held.
  void Read(const DataGlove& glove, double seconds);
  // A `scroll` finger is bent: the tilt scrolls and the pointer stays.
  bool scrolling() const;
  // What the tilt scrolls for one packet, `seconds` after the previous one.
  void Scroll(const DataGlove& glove, double seconds);
  // Not scrolling: the fraction carried is forgotten.
  void DropScrollCarry() { scroll_.DropCarry(); }
  // The button events of the fingers as Read found them: left, right, middle, then a double
  // click.
  void ApplyButtons();
  // While the run is paused: only the `pause` fingers are read.
  void WatchPause(const DataGlove& glove, double seconds);
  // True once after a `pause` finger has been held bent for 1.5 s.
  bool TakePauseToggle();
  // Lets go of every button held, a drag included; the hand must be seen open again.
  void ReleaseHeld();

  bool leftDown() const { return leftDown_; }
  bool rightDown() const { return rightDown_; }
  bool middleDown() const { return middleDown_; }
  bool dragHeld() const { return dragHeld_; }

 private:
  FingerAction ActionOf(int finger) const;
  // Begins or ends the action by its fingers' flexions.
  void ReadAction(FingerAction action, const float* flex);
  bool On(FingerAction action) const { return on_[static_cast<int>(action)]; }
  bool Rising(FingerAction action) const { return rising_[static_cast<int>(action)]; }
  void ReadPause(double seconds);
  void SetButton(bool& down, bool want, int (PointerActions::*press)(),
                 int (PointerActions::*release)());

  PointerActions& actions_;
  FingerMap map_;
  ScrollMotion scroll_;
  int type_ = 0;
  bool open_ = false;                 // the hand has been seen open since the safe start began
  bool on_[kFingerActions] = {};      // by FingerAction
  bool rising_[kFingerActions] = {};  // began in this pass
  double held_ = 0;                   // seconds the pause has been held
  bool toggled_ = false;              // this hold has asked for its toggle
  bool pauseToggle_ = false;
  bool leftDown_ = false;
  bool rightDown_ = false;
  bool middleDown_ = false;
  bool dragHeld_ = false;
};
