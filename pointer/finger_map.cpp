/*
 * Names finger actions, reads those names back, decides what a finger does, and words the speeds
 * and refusals shown to the user. FingerActionOf is the central choice: it takes the map's action
 * where there is one and otherwise falls back on ClassicFingerAction. FingerActionsText asks it
 * finger by finger instead of reading the map itself, so the text tells what the glove really
 * does. Nothing here keeps state between calls.
 */
#include "pointer/finger_map.h"

#include <charconv>

namespace {

// Indexed by the value of FingerAction, so the order must follow the enum; a new action needs its
// name at the same position.
constexpr const char* kNames[kFingerActions] = {"left", "right",  "middle", "double",
                                                "drag", "scroll", "pause",  "none"};

constexpr double kSlowestLow = 0.1;
constexpr double kSlowestHigh = 100;
constexpr double kFastestHigh = 200;

// The shortest text that reads back as the same number: 1, 0.5, 12.25.
std::string Number(double number) {
  // The shortest form of a double takes at most 24 characters, so it fits; to_chars writes no
  // terminating zero, hence the end pointer below.
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, number);
  return std::string(text, end.ptr);
}

std::string RangeProblem(const char* name, double number, ScrollRange range, const char* why) {
  // Both ends are accepted; not-a-number fails both comparisons and so is reported as out of
  // range.
  if (number >= range.low && number <= range.high) return std::string();
  return std::string(name) + " " + Number(number) + " is out of range: give " + Number(range.low) +
         " to " + Number(range.high) + why;
}

}  // namespace

const char* FingerActionName(FingerAction action) {
  const int index = static_cast<int>(action);
  return index >= 0 && index < kFingerActions ? kNames[index] : "";
}

bool ParseFingerAction(const std::string& name, FingerAction& action) {
  for (int a = 0; a < kFingerActions; ++a)
    if (name == kNames[a]) {
      action = static_cast<FingerAction>(a);
      return true;
    }
  return false;
}

std::string FingerActionNames() {
  std::string text;
  for (int a = 0; a < kFingerActions; ++a)
    text += std::string(a == 0 ? "" : a == kFingerActions - 1 ? " or " : ", ") + kNames[a];
  return text;
}

FingerAction ClassicFingerAction(std::int32_t type, int finger) {
  if (finger < 0 || finger >= kMappedFingers) return FingerAction::kNone;
  // Right hand: fingers 1-2 the left button, 3-5 the right; the left hand mirrored.
  if (type == 0) return finger <= 1 ? FingerAction::kLeft : FingerAction::kRight;
  if (type == 1) return finger >= 3 ? FingerAction::kLeft : FingerAction::kRight;
  return FingerAction::kNone;
}

FingerAction FingerActionOf(const FingerMap& map, std::int32_t type, int finger) {
  // The bounds are tested before the array is indexed; a finger outside them ends as kNone through
  // the classic choice.
  if (map.on && finger >= 0 && finger < kMappedFingers && map.actions[finger])
    return *map.actions[finger];
  return ClassicFingerAction(type, finger);
}

FingerThresholds FingerThresholdsOf(FingerAction action) {
  if (action == FingerAction::kRight) return {35, 30};
  return {40, 35};
}

ScrollRange ScrollSlowestRange() { return {kSlowestLow, kSlowestHigh}; }
ScrollRange ScrollFastestRange(double slowest) { return {slowest, kFastestHigh}; }

std::string ScrollSpeedProblem(const FingerMap& map) {
  std::string problem = RangeProblem("scroll slowest", map.scrollSlowest, ScrollSlowestRange(), "");
  // The fastest is judged only once the slowest has passed, since the slowest is its lower limit:
  // with a slowest of 5, a fastest of 4 is refused and 5 is accepted.
  if (problem.empty())
    problem = RangeProblem("scroll fastest", map.scrollFastest,
                           ScrollFastestRange(map.scrollSlowest), " (the slowest to 200)");
  return problem;
}

std::string FingerActionsText(const FingerMap& map, std::int32_t type) {
  std::string text;
  for (int f = 0; f < kMappedFingers; ++f)
    text += std::string(f ? ", " : "") + "finger " + std::to_string(f + 1) + " " +
            FingerActionName(FingerActionOf(map, type, f));
  return text;
}

std::string ScrollText(const FingerMap& map) {
  return "scroll " + Number(map.scrollSlowest) + " to " + Number(map.scrollFastest) +
         " lines per second" + (map.scrollReverse ? ", reversed" : "");
}

std::string DescribeFingers(const FingerMap& map, std::int32_t type) {
  if (!map.on) return "classic fingers";
  return "finger map: " + FingerActionsText(map, type) + "; " + ScrollText(map);
}
