// A timeline: what the glove's values are at which moment of a stream, read from a small text
// file. Each line is
//
//   <seconds> tilt <x> <y>                  tilt in degrees, axes 0 and 1
//   <seconds> bend <f1> <f2> <f3> <f4> <f5> bend of each finger in percent
//   <seconds> finger <n> <percent>          bend of finger n (1 ... 5) alone
//   <seconds> raw <a0> <a1> <a2> <f0> <f1> <f2> <f3> <f4>   raw readings
//   <seconds> sweep <n> <low> <high> <period>   finger n (1 ... 5) opens and closes: from raw
//                                           <low> up to <high> and back, each <period> seconds
//
// with the seconds counted from "ssss" and never decreasing from one line to the next. A value
// holds until a later line changes it; a sweep goes on until a later line sets that finger. A
// sweep's period is four equal parts, as a hand opens and closes: a rise from low to high, a
// rest at high, a fall to low and a rest at low. Blank lines and text from '#' on are ignored.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "tools/sim/glove_packet.h"

namespace sim {

struct TimelineEntry {
  enum class Kind { Tilt, Bend, Finger, Raw, Sweep };
  double seconds = 0;
  Kind kind = Kind::Tilt;
  std::vector<double> values;
};

struct Timeline {
  std::vector<TimelineEntry> entries;
  // The sample at `seconds`: `start` with every entry up to that moment applied in order.
  RawSample SampleAt(double seconds, const RawSample& start) const;
  double length() const { return entries.empty() ? 0 : entries.back().seconds; }
};

// False, with "line N: ..." in `error`, on the first line that is not understood.
bool ParseTimeline(std::istream& in, Timeline& timeline, std::string& error);

}  // namespace sim
