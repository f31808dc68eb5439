// The position way of one run: the tilt from the glove's centre sets where the pointer is. From
// minus to plus each direction's reach the tilt spans the desktop from edge to edge (all
// screens together), the centre at its middle; beyond the reach the pointer stays at the edge,
// within the dead zone at the middle. The tilt is smoothed first, then held by the still zone
// and the click hold.
//
// Threading: belongs to one run's rules on the sampling worker's thread.
#pragma once

#include <optional>

#include "pointer/feel.h"
#include "pointer/one_euro_filter.h"
#include "pointer/still_hold.h"

// A place on the desktop as fractions of its width and height: (0, 0) the top left corner,
// (1, 1) the bottom right one.
struct DesktopPlace {
  double across;
  double down;
};

// Where the tilt (angle[0], angle[1]) points, without smoothing or holding. A positive
// angle[0] points left, a positive angle[1] down, as in the other ways. Not-a-number points
// at the middle.
DesktopPlace PositionOf(const Feel& feel, double angle0, double angle1);

class PositionMotion {
 public:
  explicit PositionMotion(const Feel& feel = Feel());

  // The place for a packet applied `seconds` after the previous one, `nearing` while a
  // button's finger bends towards its press; nothing when the pointer stays where it was put
  // last (held, or a tilt that is not a number).
  std::optional<DesktopPlace> Advance(double angle0, double angle1, double seconds, bool nearing);
  // A button was pressed or released: the click hold starts.
  void Clicked() { hold_.Clicked(now_); }
  // Forgets the hand's past (a pause, a device's return, the start of a run).
  void Reset();

 private:
  Feel feel_;
  OneEuroFilter filter_;
  StillHold hold_;
  double now_ = 0;
  std::optional<DesktopPlace> last_;
};
