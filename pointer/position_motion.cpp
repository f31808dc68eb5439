/*
 * Turns each packet's tilt into a desktop place: the filter smooths it and yields the speed, by
 * which the hold passes or keeps the tilt that PositionOf then maps.
 */
#include "pointer/position_motion.h"

#include <algorithm>
#include <cmath>

namespace {

// How far from the middle (0) to an edge (1) a tilt of `fromCentre` degrees towards an edge
// whose reach is `reach` goes.
double Towards(const Feel& feel, double fromCentre, double reach) {
  const double beyond = std::fabs(fromCentre) - feel.deadZone;
  // Negated so that not-a-number gives 0 too. With a dead zone of 5 and a reach of 25, a tilt of
  // 15 gives 10 / 20 = 0.5.
  if (!(beyond > 0)) return 0;
  return std::min(1.0, beyond / (reach - feel.deadZone));
}

}  // namespace

DesktopPlace PositionOf(const Feel& feel, double angle0, double angle1) {
  const double t0 = angle0 - feel.centreX;
  const double t1 = angle1 - feel.centreY;
  const double x = t0 > 0 ? -Towards(feel, t0, feel.reachLeft) : Towards(feel, t0, feel.reachRight);
  const double y = t1 > 0 ? Towards(feel, t1, feel.reachDown) : -Towards(feel, t1, feel.reachUp);
  return {0.5 + x / 2, 0.5 + y / 2};
}

PositionMotion::PositionMotion(const Feel& feel)
    : feel_(feel), filter_(feel.minCutoff, feel.beta), hold_(feel.still, feel.clickHold) {}

std::optional<DesktopPlace> PositionMotion::Advance(double angle0, double angle1, double seconds,
                                                    bool nearing) {
  // Leaves before the clock and the filter change, so a bad packet does not disturb later ones.
  if (!std::isfinite(angle0) || !std::isfinite(angle1)) return std::nullopt;
  if (!(seconds > 0)) seconds = 0;
  now_ += seconds;
  const OneEuroFilter::Point smooth = filter_.Filter({angle0, angle1}, seconds);
  const StillHold::Tilt shown = hold_.Next({smooth.x, smooth.y}, now_, filter_.speed(), nearing);
  const DesktopPlace place = PositionOf(feel_, shown.x, shown.y);
  // Exact comparison is enough: a held tilt comes back unchanged and maps to the same place.
  if (last_ && last_->across == place.across && last_->down == place.down) return std::nullopt;
  last_ = place;
  return place;
}

void PositionMotion::Reset() {
  filter_.Reset();
  hold_.Reset();
  last_.reset();
}
