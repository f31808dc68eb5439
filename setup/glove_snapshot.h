// One moment of a glove as the set-up window draws it: per finger the raw average, the range
// and the flexion; the tilt; and what the pointer rules would do with it.
#pragma once

#include <cstdint>
#include <string>

#include "glove/data_glove.h"

class RulesPreview;

struct GloveSnapshot {
  bool live = false;          // packets are coming
  bool rangesKnown = true;    // false while a calibration waits for its first ten samples
  std::int32_t type = 0;      // the glove's hand
  std::uint64_t packets = 0;  // since the port was opened
  float raw[DataGlove::kFingers] = {};
  std::int32_t fmin[DataGlove::kFingers] = {};
  std::int32_t fmax[DataGlove::kFingers] = {};
  float flex[DataGlove::kFingers] = {};
  float angle[2] = {};
  int dx = 0, dy = 0;  // the step the rules make now
  bool leftHeld = false, rightHeld = false;
};

// The snapshot of `glove` as it is now, with the rules' view from `preview`.
GloveSnapshot TakeSnapshot(const DataGlove& glove, const RulesPreview& preview);

// A line of text that says what the picture shows, for screen readers and for tests.
std::string DescribeSnapshot(const GloveSnapshot& snapshot);
