/*
 * Turns a glove's tilt into pointer moves and its finger flexion into button events, sent through
 * actions_. Both Apply methods first ask whether a finger map is on: if so, ApplyMapped leaves the
 * fingers to fingers_, otherwise ApplyButtons judges the classic ones here. The timed Apply moves
 * through Move, which picks classic steps, position or fitted motion from the feel. leftPressed_
 * and rightPressed_ remember the presses sent and not yet released; ApplyButtons, Nearing and
 * ReleaseHeld all depend on them.
 */
#include "pointer/pointer_rules.h"

#include <cmath>

#include "glove/data_glove.h"

namespace {

constexpr double kDeadZone = PointerRules::kDeadZone;
constexpr double kLeftPress = 40.0;
constexpr double kLeftRelease = 35.0;
constexpr double kRightPress = 35.0;
constexpr double kRightRelease = 30.0;
// The share of a press at which a bending finger starts to hold the pointer in the position way.
constexpr double kNearingShare = 0.5;

struct FingerChoice {
  int left[2];
  int right[3];
};
constexpr FingerChoice kRightHand = {{0, 1}, {2, 3, 4}};
constexpr FingerChoice kLeftHand = {{3, 4}, {0, 1, 2}};

// A not-a-number flexion is neither above nor below a threshold: it never presses and, while
// it lasts, never releases.
template <int N>
bool AnyAbove(const float* flex, const int (&fingers)[N], double threshold) {
  for (int f : fingers)
    if (static_cast<double>(flex[f]) > threshold) return true;
  return false;
}

template <int N>
bool AllBelow(const float* flex, const int (&fingers)[N], double threshold) {
  for (int f : fingers)
    if (!(static_cast<double>(flex[f]) < threshold)) return false;
  return true;
}

}  // namespace

int PointerRules::TiltStep(float angle, double gain) {
  const double a = angle;
  // Written as a negated test so that not-a-number also gives 0.
  if (!(std::fabs(a) > kDeadZone)) return 0;
  // |angle| is at most a float's range here: a / 90 * 10 fits an int only up to about 2e8
  // degrees, so an infinite or huge angle is held at the int's limit rather than overflowing.
  const double step = std::trunc(a / 90.0 * gain);
  // Compared as doubles before the cast, since casting a value outside int's range is undefined.
  // Outside the dead zone, 50 degrees with a gain of 10 gives 5.56 and so 5; -50 gives -5.
  if (step >= 2147483647.0) return 2147483647;
  if (step <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(step);
}

PointerRules::Button PointerRules::ButtonOf(std::int32_t type, int finger) {
  const FingerChoice* hand = type == 0 ? &kRightHand : type == 1 ? &kLeftHand : nullptr;
  if (!hand) return Button::kNone;
  for (int f : hand->left)
    if (f == finger) return Button::kLeft;
  for (int f : hand->right)
    if (f == finger) return Button::kRight;
  return Button::kNone;
}

PointerRules::Thresholds PointerRules::ThresholdsOf(Button button) {
  if (button == Button::kLeft) return {kLeftPress, kLeftRelease};
  if (button == Button::kRight) return {kRightPress, kRightRelease};
  return {0, 0};
}

// Forgets the classic presses without sending their releases, so ReleaseHeld has to come first
// where a button may still be down.
void PointerRules::Start() {
  leftPressed_ = false;
  rightPressed_ = false;
  motion_.DropCarry();
  position_.Reset();
  fingers_.Start();
}

void PointerRules::SetFeel(const Feel& feel) {
  motion_.SetFeel(feel);
  position_ = PositionMotion(feel);
}

void PointerRules::SetFingers(const FingerMap& map, const Feel& geometry) {
  fingers_.SetMap(map, geometry);
}

void PointerRules::Apply(const DataGlove& glove) {
  if (fingers_.on()) {
    ApplyMapped(glove, true, 0);
    return;
  }
  actions_.MoveCursorBy(StepX(glove.angle[0]), StepY(glove.angle[1]));
  ApplyButtons(glove);
}

void PointerRules::Apply(const DataGlove& glove, bool newPacket, double seconds) {
  if (fingers_.on()) {
    ApplyMapped(glove, newPacket, seconds);
    return;
  }
  // Nearing is worked out before ApplyButtons updates the pressed flags, so a finger that crosses
  // its press threshold in this pass still counts as nearing while the pointer moves.
  Move(glove, newPacket, seconds, Nearing(glove));
  if (ApplyButtons(glove)) position_.Clicked();
}

void PointerRules::Move(const DataGlove& glove, bool newPacket, double seconds, bool nearing) {
  const Feel& feel = motion_.feel();
  if (feel.classic()) {
    actions_.MoveCursorBy(StepX(glove.angle[0]), StepY(glove.angle[1]));
    return;
  }
  // The classic way above moves on every pass; the other two are paced by packets, so a repeated
  // packet must not move the pointer again.
  if (!newPacket) return;
  if (feel.position()) {
    const std::optional<DesktopPlace> place =
        position_.Advance(glove.angle[0], glove.angle[1], seconds, nearing);
    if (place) actions_.MoveCursorTo(place->across, place->down);
  } else {
    const FittedMotion::Step step = motion_.Advance(glove.angle[0], glove.angle[1], seconds);
    actions_.MoveCursorBy(step.dx, step.dy);
  }
}

void PointerRules::ApplyMapped(const DataGlove& glove, bool newPacket, double seconds) {
  // As with the classic fingers, a glove of neither hand only moves.
  const bool hand = glove.type == 0 || glove.type == 1;
  // A repeated packet is read with 0 seconds, so its time is not counted twice.
  if (hand) fingers_.Read(glove, newPacket ? seconds : 0);
  if (hand && fingers_.scrolling()) {
    // A pass either scrolls or moves, and drops the fraction carried by the other, so that none is
    // left over to add to a later step.
    motion_.DropCarry();
    if (newPacket) fingers_.Scroll(glove, seconds);
  } else {
    fingers_.DropScrollCarry();
    // The position way's click hold follows the classic fingers only.
    Move(glove, newPacket, seconds, false);
  }
  if (hand) fingers_.ApplyButtons();
}

void PointerRules::WatchPause(const DataGlove& glove, double seconds) {
  if (fingers_.on() && (glove.type == 0 || glove.type == 1)) fingers_.WatchPause(glove, seconds);
}

bool PointerRules::Nearing(const DataGlove& glove) const {
  const FingerChoice* hand = glove.type == 0 ? &kRightHand : glove.type == 1 ? &kLeftHand : nullptr;
  if (!hand) return false;
  // Nearing starts above 20 percent for the left button (40 * 0.5) and 17.5 for the right (35 *
  // 0.5); a button already pressed is left out.
  return (!leftPressed_ && AnyAbove(glove.flex, hand->left, kLeftPress * kNearingShare)) ||
         (!rightPressed_ && AnyAbove(glove.flex, hand->right, kRightPress * kNearingShare));
}

bool PointerRules::ApplyButtons(const DataGlove& glove) {
  const FingerChoice* hand = glove.type == 0 ? &kRightHand : glove.type == 1 ? &kLeftHand : nullptr;
  if (!hand) return false;
  const bool wasLeft = leftPressed_;
  const bool wasRight = rightPressed_;

  // One finger is enough to press, but all of the button's fingers must drop to release it. A left
  // finger at 41 presses, at 37 the button stays down, and at 34 it goes up if the other is below
  // 35 too.
  if (AnyAbove(glove.flex, hand->left, kLeftPress) && !leftPressed_) {
    actions_.LeftDown();
    leftPressed_ = true;
  }
  if (AllBelow(glove.flex, hand->left, kLeftRelease) && leftPressed_) {
    actions_.LeftUp();
    leftPressed_ = false;
  }
  if (AnyAbove(glove.flex, hand->right, kRightPress) && !rightPressed_) {
    actions_.RightDown();
    rightPressed_ = true;
  }
  if (AllBelow(glove.flex, hand->right, kRightRelease) && rightPressed_) {
    actions_.RightUp();
    rightPressed_ = false;
  }
  // One pass cannot both press and release the same button, as a flexion above 40 is not below 35,
  // so comparing before and after finds each change.
  return wasLeft != leftPressed_ || wasRight != rightPressed_;
}

// Clearing the flags keeps a second call from sending the classic releases again.
void PointerRules::ReleaseHeld() {
  fingers_.ReleaseHeld();
  if (leftPressed_) {
    actions_.LeftUp();
    leftPressed_ = false;
  }
  if (rightPressed_) {
    actions_.RightUp();
    rightPressed_ = false;
  }
}
