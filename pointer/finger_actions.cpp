/*
 * Turns the flexions of a glove's fingers into held buttons, double clicks, scrolling and a
 * request to pause. Read settles which actions are on and which began in this pass, and
 * ApplyButtons and scrolling() answer from that, so Read comes first in each pass. WatchPause
 * takes its place while the run is paused. ReleaseHeld sends the releases still owed, whereas
 * Start only forgets the state.
 */
#include "pointer/finger_actions.h"

#include "glove/data_glove.h"

void FingerActions::SetMap(const FingerMap& map, const Feel& geometry) {
  map_ = map;
  scroll_.Set(geometry, map);
}

void FingerActions::Start() {
  open_ = false;
  for (int a = 0; a < kFingerActions; ++a) on_[a] = rising_[a] = false;
  held_ = 0;
  toggled_ = false;
  pauseToggle_ = false;
  leftDown_ = rightDown_ = middleDown_ = dragHeld_ = false;
  scroll_.DropCarry();
}

FingerAction FingerActions::ActionOf(int finger) const {
  return FingerActionOf(map_, type_, finger);
}

// A not-a-number flexion is neither above nor below a threshold: it never begins an action and,
// while it lasts, never ends one.
void FingerActions::ReadAction(FingerAction action, const float* flex) {
  const FingerThresholds limits = FingerThresholdsOf(action);
  bool any = false;
  bool anyAbove = false;
  bool allBelow = true;
  for (int f = 0; f < kMappedFingers; ++f) {
    if (ActionOf(f) != action) continue;
    any = true;
    const double value = flex[f];
    if (value > limits.press) anyAbove = true;
    if (!(value < limits.release)) allBelow = false;
  }
  const int a = static_cast<int>(action);
  rising_[a] = false;
  if (!any) {
    on_[a] = false;
  } else if (anyAbove && !on_[a]) {
    on_[a] = true;
    // Marks the beginning for one pass only. A second finger of the same action that bends while
    // the first is held does not begin it again.
    rising_[a] = true;
  } else if (allBelow && on_[a]) {
    on_[a] = false;
  }
}

void FingerActions::Read(const DataGlove& glove, double seconds) {
  type_ = glove.type;
  for (bool& rising : rising_) rising = false;
  if (!open_) {
    // Written as a negated "below", so that a not-a-number flexion keeps the hand from counting as
    // open.
    for (int f = 0; f < kMappedFingers; ++f)
      if (!(static_cast<double>(glove.flex[f]) < FingerThresholdsOf(ActionOf(f)).release)) return;
    open_ = true;
  }
  for (int a = 0; a < kFingerActions; ++a) ReadAction(static_cast<FingerAction>(a), glove.flex);
  ReadPause(seconds);
}

void FingerActions::ReadPause(double seconds) {
  // The pass in which the hold begins counts as zero. With packets 0.5 s apart, the 1.5 s are
  // reached on the third packet after it.
  if (!On(FingerAction::kPause) || Rising(FingerAction::kPause)) {
    held_ = 0;
    toggled_ = false;
    return;
  }
  if (seconds > 0) held_ += seconds;
  // One hold asks once; toggled_ is cleared only when the finger lets go or a new hold begins.
  if (!toggled_ && held_ >= kPauseHoldSeconds) {
    toggled_ = true;
    pauseToggle_ = true;
  }
}

void FingerActions::WatchPause(const DataGlove& glove, double seconds) {
  type_ = glove.type;
  ReadAction(FingerAction::kPause, glove.flex);
  ReadPause(seconds);
}

bool FingerActions::TakePauseToggle() {
  const bool toggle = pauseToggle_;
  pauseToggle_ = false;
  return toggle;
}

bool FingerActions::scrolling() const { return open_ && On(FingerAction::kScroll); }

void FingerActions::Scroll(const DataGlove& glove, double seconds) {
  const ScrollMotion::Step step = scroll_.Advance(glove.angle[0], glove.angle[1], seconds);
  if (step.up != 0 || step.right != 0) actions_.Scroll(step.up, step.right);
}

void FingerActions::SetButton(bool& down, bool want, int (PointerActions::*press)(),
                              int (PointerActions::*release)()) {
  // Events go out only on a change, so this can be called in every pass.
  if (want == down) return;
  (actions_.*(want ? press : release))();
  down = want;
}

void FingerActions::ApplyButtons() {
  if (!open_) return;
  // Each new bend flips the drag, and opening the finger does nothing. The left button is down for
  // either reason, so a `left` finger that opens during a drag does not drop it.
  if (Rising(FingerAction::kDrag)) dragHeld_ = !dragHeld_;
  SetButton(leftDown_, dragHeld_ || On(FingerAction::kLeft), &PointerActions::LeftDown,
            &PointerActions::LeftUp);
  SetButton(rightDown_, On(FingerAction::kRight), &PointerActions::RightDown,
            &PointerActions::RightUp);
  SetButton(middleDown_, On(FingerAction::kMiddle), &PointerActions::MiddleDown,
            &PointerActions::MiddleUp);
  // A double click while the left button is held would let go of the press or the drag.
  if (Rising(FingerAction::kDouble) && !leftDown_) {
    // Sent directly, past leftDown_, which stays correct because the presses and releases balance.
    actions_.LeftDown();
    actions_.LeftUp();
    actions_.LeftDown();
    actions_.LeftUp();
  }
}

void FingerActions::ReleaseHeld() {
  dragHeld_ = false;
  SetButton(leftDown_, false, &PointerActions::LeftDown, &PointerActions::LeftUp);
  SetButton(rightDown_, false, &PointerActions::RightDown, &PointerActions::RightUp);
  SetButton(middleDown_, false, &PointerActions::MiddleDown, &PointerActions::MiddleUp);
  scroll_.DropCarry();
  // The actions begin afresh once the hand has been open; the pause is kept, so that a finger
  // still held after it paused the run must open before it can resume it.
  for (int a = 0; a < kFingerActions; ++a)
    if (static_cast<FingerAction>(a) != FingerAction::kPause) on_[a] = rising_[a] = false;
  open_ = false;
}
