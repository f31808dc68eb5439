// How a glove's tilt becomes pointer motion: the classic rules (the default), or the fitted
// motion with the values that fit it to one hand. Plain values, with their ranges and the speed
// that a tilt gives, for the rules, the store and the views that set them.
//
// Threading: values only; any thread.
#pragma once

#include <string>

struct Feel {
  enum class Way { kClassic, kFitted };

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

  bool fitted() const { return way == Way::kFitted; }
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
// The first value's problem in the order above; empty when all are accepted.
std::string FeelProblem(const Feel& feel);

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
// One line for the user: "classic" or "fitted: " and the values.
std::string DescribeFeel(const Feel& feel);
