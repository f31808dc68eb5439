// zervo-project fingers: shows and sets what each of a glove's fingers does (see
// pointer/finger_map.h), in feel.ini beside the project file; the project file itself is never
// written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "glove/project.h"
#include "pointer/finger_map.h"

struct FingersRequest {
  // "--finger N ACTION" as given, in pairs, checked by SetFingers.
  std::vector<std::string> fingers;
  std::optional<double> scrollSlowest;
  std::optional<double> scrollFastest;
  std::optional<bool> scrollReverse;
  bool classic = false;  // back to the classic fingers, the map kept
  bool map = false;      // the map again, as it is kept
  bool any() const;
};

// Prints what each finger of the glove does, and the scroll values.
int ShowFingers(const Project& project, std::int32_t id);
// Changes the map as asked and saves it. A finger other than 1-5, an unknown action or a scroll
// speed out of range is refused with exit status 2 and nothing saved.
int SetFingers(const Project& project, std::int32_t id, const FingersRequest& request);
