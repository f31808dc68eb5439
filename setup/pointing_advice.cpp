/*
 * Turns a test's result into a single suggestion, and the difference between two tests into a line
 * of text. The checks run in a fixed order and the first that matches returns, so drift at rest
 * hides overshoots, and overshoots hide a long creep. Changes of a value go through TryChange,
 * which tries them on a copy of the feel first, so that the change to save and the changed feel
 * agree.
 */
#include "setup/pointing_advice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

#include "setup/pointing_log.h"

namespace setup {

namespace {

// The classic locale keeps the decimal point whatever the program's locale. The precision counts
// significant digits: at 3, 12.345 becomes 12.3 but 1000 would become 1e+03, which is why speeds
// are written with 6.
std::string Text(double number, int precision = 3) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(precision);
  text << number;
  return text.str();
}

// `value` set to `number` when the feel then holds no value out of range; false otherwise.
bool TryChange(PointingAdvice& advice, const Feel& feel, FeelValue value, double number) {
  Feel changed = feel;
  SetFeelValue(changed, value, number);
  // A number equal to the present value also counts as refused, which is how a limited speed that
  // cannot move ends in the caller's other sentence. The advice is untouched on refusal.
  if (number == FeelValueOf(feel, value) || !FeelProblem(changed).empty()) return false;
  advice.change.Set(value, number);
  advice.changed = changed;
  return true;
}

// A speed's change: "<seen>: lower the fastest speed from 1000 to 800 pixels per second, so
// that the pointer <gain>.", or, where it cannot change, "<seen>, and <stuck> in Pointer....".
void Suggest(PointingAdvice& advice, const Feel& feel, FeelValue value, double to,
             const std::string& seen, const char* verb, const char* gain, const char* stuck) {
  if (TryChange(advice, feel, value, to))
    advice.sentence = seen + ": " + verb + " the " + FeelValueName(value) + " speed from " +
                      Text(FeelValueOf(feel, value), 6) + " to " + Text(to, 6) +
                      " pixels per second, so that the pointer " + gain + ".";
  else
    advice.sentence = seen + ", and " + stuck + " in Pointer....";
}

}  // namespace

PointingAdvice AdviseOnPointing(const Feel& feel, const PointingResult& result, double restDrift) {
  PointingAdvice advice;
  // Starts as the feel itself, so it is usable even when no change is suggested.
  advice.changed = feel;
  if (!feel.fitted()) {
    advice.sentence =
        "The classic rules have no values to change: the fitted way moves slowly near the "
        "centre and fast at the reach, with values fitted to the hand; apply it to switch this "
        "glove to the fitted way.";
    advice.change.way = Feel::Way::kFitted;
    advice.changed.way = Feel::Way::kFitted;
    return advice;
  }
  const PointingSummary& o = result.overall;
  if (restDrift > kDriftPixels) {
    // Two degrees wider at a time: 3 becomes 5. Where the feel's limits refuse that, only
    // measuring the centre again is advised.
    const double wider = feel.deadZone + 2;
    if (TryChange(advice, feel, FeelValue::kDeadZone, wider))
      advice.sentence = "The cursor moved " + Text(restDrift) +
                        " pixels while the hand rested: widen the dead zone from " +
                        Text(feel.deadZone) + " to " + Text(wider) +
                        " degrees, so that a resting hand moves nothing (or measure the centre "
                        "again in Pointer...).";
    else
      advice.sentence = "The cursor moved " + Text(restDrift) +
                        " pixels while the hand rested, and the dead zone cannot be widened "
                        "further: measure the centre again in Pointer....";
    return advice;
  }
  // The share must be exceeded: of 20 trials, 5 overshoots are not enough and 6 are.
  if (o.trials > 0 && o.overshoots > kOvershootShare * o.trials) {
    // A fifth slower, rounded to tens and never below the slowest speed: 1000 gives 800, and 1010
    // gives 808, so 810.
    Suggest(
        advice, feel, FeelValue::kFastest,
        std::max(feel.slowest, std::round(feel.fastest * 0.8 / 10) * 10),
        std::to_string(o.overshoots) + " of " + std::to_string(o.trials) + " targets were overshot",
        "lower", "stops on a target more easily",
        "the fastest speed is already the slowest: lower the curve or widen the reaches");
    return advice;
  }
  // Both limits must be met. A creep of 0.7 s in a 1.4 s move counts, being over 0.63 s; in a 2 s
  // move it does not, as the share there is 0.9 s.
  if (o.trials > 0 && o.creepSeconds >= kCreepSeconds &&
      o.creepSeconds > kCreepShare * o.movementSeconds) {
    // Half as fast again in whole pixels, held to 500 and to the fastest speed: 60 gives 90, while
    // 400 gives 500 rather than 600 if the fastest allows it.
    Suggest(advice, feel, FeelValue::kSlowest,
            std::min({500.0, feel.fastest, std::round(feel.slowest * 1.5)}),
            "The last approach to a target took " + Text(o.creepSeconds, 2) + " s of each " +
                Text(o.movementSeconds, 2) + " s move",
            "raise", "creeps less near a target",
            "the slowest speed cannot be raised further: narrow the reaches or lower the curve");
    return advice;
  }
  advice.sentence =
      "No change suggested: few targets were overshot, the last approach was short and the "
      "cursor stayed still while the hand rested.";
  return advice;
}

}  // namespace setup

namespace setup {

std::string DescribePointingChange(const Feel& before, double throughputBefore, const Feel& after,
                                   double throughputAfter) {
  const double difference = throughputAfter - throughputBefore;
  char text[32];
  // The plus flag writes the sign of a gain as well: 3.10 to 3.52 gives +0.42.
  std::snprintf(text, sizeof text, "%+.2f bits/s", difference);
  std::string line = text;
  if (before.way != after.way)
    line += std::string("; ") + WayName(before.way) + " to " + WayName(after.way);
  // Goes through the values by number, so FeelValue must run from 0 to kFeelValues - 1 without
  // gaps.
  for (int v = 0; v < kFeelValues; ++v) {
    const FeelValue value = static_cast<FeelValue>(v);
    if (FeelValueOf(before, value) != FeelValueOf(after, value))
      line += std::string("; ") + FeelValueName(value) + " " + Text(FeelValueOf(before, value), 6) +
              " to " + Text(FeelValueOf(after, value), 6);
  }
  return line;
}

}  // namespace setup
