// One packet's readings for the simulated glove, by tilt and finger bend.
#pragma once

#include <array>

#include "tools/sim/glove_packet.h"

namespace e2e {

inline sim::RawSample Sample(double tiltX, double tiltY, std::array<double, 5> bend = {}) {
  sim::RawSample s;
  sim::SetTilt(s, tiltX, tiltY);
  sim::SetBend(s, bend);
  return s;
}

}  // namespace e2e
