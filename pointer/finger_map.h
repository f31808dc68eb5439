// What each of a glove's five fingers does: the classic buttons of its hand, or a map of one
// action per finger, with the speeds of the scrolling that a `scroll` finger gives. Plain values
// with their names and ranges, for the rules, the store and the views that set them.
//
// Threading: values only; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class FingerAction { kLeft, kRight, kMiddle, kDouble, kDrag, kScroll, kPause, kNone };
constexpr int kFingerActions = 8;
constexpr int kMappedFingers = 5;

struct FingerMap {
  // Off, the glove keeps the classic fingers and the actions below are only kept for later.
  bool on = false;
  // By finger index (finger 1 is index 0); a finger not given does what the classic fingers of
  // the glove's hand do.
  std::optional<FingerAction> actions[kMappedFingers];
  double scrollSlowest = 1;    // lines per second just outside the dead zone
  double scrollFastest = 20;   // lines per second at the reach and beyond
  bool scrollReverse = false;  // a tilt that would move the pointer down scrolls up
};

// "left", "right", "middle", "double", "drag", "scroll", "pause", "none".
const char* FingerActionName(FingerAction action);
// The action of that name; false for any other text.
bool ParseFingerAction(const std::string& name, FingerAction& action);
// "left, right, middle, double, drag, scroll, pause or none", for refusals.
std::string FingerActionNames();

// What `finger` (index 0-4) does with the classic fingers of hand `type`: left or right, and
// none for a hand that is neither right (0) nor left (1).
FingerAction ClassicFingerAction(std::int32_t type, int finger);
// What `finger` does with `map` for a glove of hand `type`: the map's action where it is on and
// gives one, the classic one otherwise.
FingerAction FingerActionOf(const FingerMap& map, std::int32_t type, int finger);

// Percent of flexion above which a finger acts and below which it stops: 35 / 30 for the right
// button, 40 / 35 for every other action.
struct FingerThresholds {
  double press;
  double release;
};
FingerThresholds FingerThresholdsOf(FingerAction action);

// How long a `pause` finger is held bent before the run pauses or resumes, in seconds.
constexpr double kPauseHoldSeconds = 1.5;

// The ranges of the scroll speeds, lines per second: the slowest 0.1 to 100, the fastest the
// slowest to 200.
struct ScrollRange {
  double low;
  double high;
};
ScrollRange ScrollSlowestRange();
ScrollRange ScrollFastestRange(double slowest);
// Why the map's scroll speeds are refused ("scroll fastest 500 is out of range: give 1 to 200
// (the slowest to 200)"); empty when they are accepted. Not-a-number is refused.
std::string ScrollSpeedProblem(const FingerMap& map);

// "finger 1 left, finger 2 left, finger 3 right, finger 4 right, finger 5 right" for hand
// `type`, as the glove acts with `map`.
std::string FingerActionsText(const FingerMap& map, std::int32_t type);
// "scroll 1 to 20 lines per second" and ", reversed" where it is.
std::string ScrollText(const FingerMap& map);
// One line for the user: "classic fingers" or "finger map: " and the actions.
std::string DescribeFingers(const FingerMap& map, std::int32_t type);
