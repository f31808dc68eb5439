// How a glove's tilt becomes pointer motion: the classic rules (the default), the fitted
// motion with the values that fit it to one hand, or the position way, where the tilt sets
// where the pointer is. Plain values, with their ranges and the speed
// that a tilt gives, for the rules, the store and the views that set them.
//
// Threading: values only; any thread.
#pragma once

#include <string>

struct Feel {
  enum class Way { kClassic, kFitted, kPosition };

  Way way = Way::kClassic;
  double deadZone = 8;  // degrees either side of the centre that move nothing
  // Degrees from the centre at which each direction of the pointer reaches `fastest`.
  double reachLeft = 40;
  double reachRight = 40;
  double reachUp = 40;
  double reachDown = 40;
  double slowest = 10;    // pixels per second just outside the dead zone
  double fastest = 1000;  // pixels per second at the reach and beyond
  double curve = 2;       // how the speed grows between them: 1 evenly, above 1 slowly at first
  double centreX = 0;     // the resting hand's angle[0], degrees
  double centreY = 0;     // the resting hand's angle[1], degrees
  // The position way's steadying (see SteadyValue).
  double minCutoff = 1;    // Hz: the smoothing's cut-off while the hand is still; 0 turns it off
  double beta = 0.05;      // how fast the cut-off rises with the hand's speed, per degree/second
  double still = 0.5;      // degrees the resting hand may wander without moving the pointer
  double clickHold = 150;  // ms the pointer holds after a press and after a release

  bool fitted() const { return way == Way::kFitted; }
  bool position() const { return way == Way::kPosition; }
  bool classic() const { return way == Way::kClassic; }
};

// The values of the fitted motion, one by one, in the order they are shown.
enum class FeelValue {
  kDeadZone,
  kReachLeft,
  kReachRight,
  kReachUp,
  kReachDown,
  kSlowest,
  kFastest,
  kCurve,
  kCentreX,
  kCentreY,
};
constexpr int kFeelValues = 10;

struct FeelRange {
  double low;
  double high;
};

// "dead zone", "reach left", ..., "centre x", "centre y": what messages call the value.
const char* FeelValueName(FeelValue value);
// What the value is measured in: "degrees", "pixels per second", or "" for the curve.
const char* FeelValueUnit(FeelValue value);
double FeelValueOf(const Feel& feel, FeelValue value);
void SetFeelValue(Feel& feel, FeelValue value, double number);
// The range a value is accepted in; a reach's depends on the dead zone (dead zone + 2 to 90),
// the fastest speed's on the slowest (slowest to 5000).
FeelRange FeelRangeOf(const Feel& feel, FeelValue value);
// Why the value is refused ("reach left 5 is out of range: give 10 to 90"); empty when it is
// accepted. Not-a-number is refused.
std::string FeelValueProblem(const Feel& feel, FeelValue value);
// The first value's problem in the order above, then the steadying's; empty when all are
// accepted.
std::string FeelProblem(const Feel& feel);

// The values that steady the position way, in the order they are shown.
enum class SteadyValue { kMinCutoff, kBeta, kStill, kClickHold };
constexpr int kSteadyValues = 4;

// "min cutoff", "beta", "still", "click hold".
const char* SteadyValueName(SteadyValue value);
// "Hz", "per degree per second", "degrees", "ms".
const char* SteadyValueUnit(SteadyValue value);
double SteadyValueOf(const Feel& feel, SteadyValue value);
void SetSteadyValue(Feel& feel, SteadyValue value, double number);
FeelRange SteadyRangeOf(SteadyValue value);
// As FeelValueProblem ("still 12 is out of range: give 0 to 10").
std::string SteadyValueProblem(const Feel& feel, SteadyValue value);

// The fitted speed of one axis, pixels per second (0 or more): `fromCentre` degrees from the
// centre, `reach` that direction's reach. 0 inside the dead zone and for not-a-number.
double FittedSpeed(const Feel& feel, double fromCentre, double reach);

// The pointer's velocity that the tilt (angle[0], angle[1]) gives in the fitted way, in pixels
// per second on the screen: x grows to the right, y downwards. A positive angle[0] moves left,
// a positive angle[1] down; each direction has its own reach.
struct FittedVelocity {
  double x;
  double y;
};
FittedVelocity FittedVelocityOf(const Feel& feel, double angle0, double angle1);

// The fitted values in one line: "dead zone 8, reach left 40, ..., curve 2, centre 0,0".
std::string FeelValuesText(const Feel& feel);
// The steadying in one line: "min cutoff 1, beta 0.05, still 0.5, click hold 150".
std::string SteadyValuesText(const Feel& feel);
// One line for the user: "classic", "fitted: " and the values, or "position: " and the values
// and the steadying.
std::string DescribeFeel(const Feel& feel);
