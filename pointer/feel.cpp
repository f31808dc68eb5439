/*
 * Turns two angles into a pointer velocity, and names, bounds, checks and prints the settings that
 * shape it. Settings are addressed by enum value: Field and SteadyField map each to its member,
 * and the getters, setters, checks and texts go through them. The setters store what they are
 * given without a check. FeelProblem is a separate call, and FittedSpeed's division relies on the
 * ranges that it tests.
 */
#include "pointer/feel.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

constexpr double kMaxReach = 90;
// Keeps each reach above the dead zone, so that FittedSpeed divides by at least 2. With the dead
// zone at its limit of 60, a reach still has 62 to 90.
constexpr double kReachAboveDeadZone = 2;
constexpr double kMaxFastest = 5000;

// Points into the caller's `feel`, for reading and writing alike.
double* Field(Feel& feel, FeelValue value) {
  switch (value) {
    case FeelValue::kDeadZone:
      return &feel.deadZone;
    case FeelValue::kReachLeft:
      return &feel.reachLeft;
    case FeelValue::kReachRight:
      return &feel.reachRight;
    case FeelValue::kReachUp:
      return &feel.reachUp;
    case FeelValue::kReachDown:
      return &feel.reachDown;
    case FeelValue::kSlowest:
      return &feel.slowest;
    case FeelValue::kFastest:
      return &feel.fastest;
    case FeelValue::kCurve:
      return &feel.curve;
    case FeelValue::kCentreX:
      return &feel.centreX;
    case FeelValue::kCentreY:
      return &feel.centreY;
  }
  // A value outside the enum falls back to a real member, so the pointer is never null.
  return &feel.deadZone;
}

// Shortest text that reads back as the same number: 8, 0.5, 12.25.
std::string Number(double number) {
  std::ostringstream text;
  // Keeps the decimal point a point whatever the program's locale.
  text.imbue(std::locale::classic());
  // At 15 digits 0.1 prints as 0.1; at 17 it would be 0.10000000000000001.
  text.precision(15);
  text << number;
  return text.str();
}

}  // namespace

const char* FeelValueName(FeelValue value) {
  switch (value) {
    case FeelValue::kDeadZone:
      return "dead zone";
    case FeelValue::kReachLeft:
      return "reach left";
    case FeelValue::kReachRight:
      return "reach right";
    case FeelValue::kReachUp:
      return "reach up";
    case FeelValue::kReachDown:
      return "reach down";
    case FeelValue::kSlowest:
      return "slowest";
    case FeelValue::kFastest:
      return "fastest";
    case FeelValue::kCurve:
      return "curve";
    case FeelValue::kCentreX:
      return "centre x";
    case FeelValue::kCentreY:
      return "centre y";
  }
  return "";
}

const char* FeelValueUnit(FeelValue value) {
  switch (value) {
    case FeelValue::kSlowest:
    case FeelValue::kFastest:
      return "pixels per second";
    case FeelValue::kCurve:
      return "";
    default:
      return "degrees";
  }
}

double FeelValueOf(const Feel& feel, FeelValue value) {
  // The cast only lets the getter share Field; nothing is written through it.
  return *Field(const_cast<Feel&>(feel), value);
}

void SetFeelValue(Feel& feel, FeelValue value, double number) { *Field(feel, value) = number; }

// Some limits depend on other settings: a dead zone of 8 gives each reach 10 to 90, and the
// fastest starts at the slowest. Changing one value can therefore put another out of range.
FeelRange FeelRangeOf(const Feel& feel, FeelValue value) {
  switch (value) {
    case FeelValue::kDeadZone:
      return {0, 60};
    case FeelValue::kReachLeft:
    case FeelValue::kReachRight:
    case FeelValue::kReachUp:
    case FeelValue::kReachDown:
      return {feel.deadZone + kReachAboveDeadZone, kMaxReach};
    case FeelValue::kSlowest:
      return {1, 500};
    case FeelValue::kFastest:
      return {feel.slowest, kMaxFastest};
    case FeelValue::kCurve:
      return {0.5, 4};
    case FeelValue::kCentreX:
    case FeelValue::kCentreY:
      return {-60, 60};
  }
  return {0, 0};
}

std::string FeelValueProblem(const Feel& feel, FeelValue value) {
  const double number = FeelValueOf(feel, value);
  const FeelRange range = FeelRangeOf(feel, value);
  // Both limits are allowed. NaN fails both comparisons and so is reported as a problem.
  if (number >= range.low && number <= range.high) return std::string();
  std::string problem = std::string(FeelValueName(value)) + " " + Number(number) +
                        " is out of range: give " + Number(range.low) + " to " + Number(range.high);
  if (value == FeelValue::kReachLeft || value == FeelValue::kReachRight ||
      value == FeelValue::kReachUp || value == FeelValue::kReachDown)
    problem += " (the dead zone + 2 to 90)";
  else if (value == FeelValue::kFastest)
    problem += " (the slowest to 5000)";
  return problem;
}

// Gives the first problem only, or an empty text when there is none. The casts need both enums to
// run from 0 without gaps.
std::string FeelProblem(const Feel& feel) {
  for (int v = 0; v < kFeelValues; ++v) {
    std::string problem = FeelValueProblem(feel, static_cast<FeelValue>(v));
    if (!problem.empty()) return problem;
  }
  for (int v = 0; v < kSteadyValues; ++v) {
    std::string problem = SteadyValueProblem(feel, static_cast<SteadyValue>(v));
    if (!problem.empty()) return problem;
  }
  return std::string();
}

namespace {

double* SteadyField(Feel& feel, SteadyValue value) {
  switch (value) {
    case SteadyValue::kMinCutoff:
      return &feel.minCutoff;
    case SteadyValue::kBeta:
      return &feel.beta;
    case SteadyValue::kStill:
      return &feel.still;
    case SteadyValue::kClickHold:
      return &feel.clickHold;
  }
  return &feel.minCutoff;
}

}  // namespace

const char* SteadyValueName(SteadyValue value) {
  switch (value) {
    case SteadyValue::kMinCutoff:
      return "min cutoff";
    case SteadyValue::kBeta:
      return "beta";
    case SteadyValue::kStill:
      return "still";
    case SteadyValue::kClickHold:
      return "click hold";
  }
  return "";
}

const char* SteadyValueUnit(SteadyValue value) {
  switch (value) {
    case SteadyValue::kMinCutoff:
      return "Hz";
    case SteadyValue::kBeta:
      return "per degree per second";
    case SteadyValue::kStill:
      return "degrees";
    case SteadyValue::kClickHold:
      return "ms";
  }
  return "";
}

double SteadyValueOf(const Feel& feel, SteadyValue value) {
  return *SteadyField(const_cast<Feel&>(feel), value);
}

void SetSteadyValue(Feel& feel, SteadyValue value, double number) {
  *SteadyField(feel, value) = number;
}

// Unlike FeelRangeOf, these limits are fixed and need no feel.
FeelRange SteadyRangeOf(SteadyValue value) {
  switch (value) {
    case SteadyValue::kMinCutoff:
      return {0, 30};
    case SteadyValue::kBeta:
      return {0, 10};
    case SteadyValue::kStill:
      return {0, 10};
    case SteadyValue::kClickHold:
      return {0, 1000};
  }
  return {0, 0};
}

std::string SteadyValueProblem(const Feel& feel, SteadyValue value) {
  const double number = SteadyValueOf(feel, value);
  const FeelRange range = SteadyRangeOf(value);
  if (number >= range.low && number <= range.high) return std::string();
  return std::string(SteadyValueName(value)) + " " + Number(number) + " is out of range: give " +
         Number(range.low) + " to " + Number(range.high);
}

std::string SteadyValuesText(const Feel& feel) {
  std::string text;
  for (int v = 0; v < kSteadyValues; ++v) {
    const SteadyValue value = static_cast<SteadyValue>(v);
    text += std::string(v ? ", " : "") + SteadyValueName(value) + " " +
            Number(SteadyValueOf(feel, value));
  }
  return text;
}

// The speed along one axis, without a sign. With dead zone 8, reach 28, slowest 100, fastest 900
// and curve 2, an angle 18 from the centre is 10 beyond the dead zone: u is 0.5, its power 0.25,
// and the speed 300. Just past the dead zone the speed starts at about the slowest, not at 0.
double FittedSpeed(const Feel& feel, double fromCentre, double reach) {
  const double beyond = std::fabs(fromCentre) - feel.deadZone;
  // Written as a negation so that a NaN angle gives 0 too.
  if (!(beyond > 0)) return 0;
  // Past the reach u stays at 1, which holds the speed at the fastest.
  const double u = std::min(1.0, beyond / (reach - feel.deadZone));
  return feel.slowest + (feel.fastest - feel.slowest) * std::pow(u, feel.curve);
}

// Angles count from the centre: with centreX 5, an angle0 of 25 is 20 to the left and uses
// reachLeft. Each axis has its own dead zone and speed, so a full diagonal is faster than either
// axis alone.
FittedVelocity FittedVelocityOf(const Feel& feel, double angle0, double angle1) {
  const double t0 = angle0 - feel.centreX;
  const double t1 = angle1 - feel.centreY;
  // A positive angle[0] moves left (negative x), a positive angle[1] moves down (positive y).
  const double x =
      t0 > 0 ? -FittedSpeed(feel, t0, feel.reachLeft) : FittedSpeed(feel, t0, feel.reachRight);
  const double y =
      t1 > 0 ? FittedSpeed(feel, t1, feel.reachDown) : -FittedSpeed(feel, t1, feel.reachUp);
  return {x, y};
}

std::string FeelValuesText(const Feel& feel) {
  std::string text;
  for (int v = 0; v < kFeelValues; ++v) {
    const FeelValue value = static_cast<FeelValue>(v);
    // The centre is added as a pair at the end. The separator depends on `v`, so the enum's value
    // 0 must not be a centre value, or the text would open with a comma.
    if (value == FeelValue::kCentreX || value == FeelValue::kCentreY) continue;
    text +=
        std::string(v ? ", " : "") + FeelValueName(value) + " " + Number(FeelValueOf(feel, value));
  }
  return text + ", centre " + Number(feel.centreX) + "," + Number(feel.centreY);
}

// Position is tested first and wins if both tests hold. Its text leaves out the slowest, fastest
// and curve, and adds the steady values, which the fitted text does not show.
std::string DescribeFeel(const Feel& feel) {
  if (feel.position()) {
    std::string text = "position: ";
    for (FeelValue value : {FeelValue::kDeadZone, FeelValue::kReachLeft, FeelValue::kReachRight,
                            FeelValue::kReachUp, FeelValue::kReachDown})
      text += std::string(FeelValueName(value)) + " " + Number(FeelValueOf(feel, value)) + ", ";
    return text + "centre " + Number(feel.centreX) + "," + Number(feel.centreY) + ", " +
           SteadyValuesText(feel);
  }
  return feel.fitted() ? "fitted: " + FeelValuesText(feel) : "classic";
}
