// zervo-project feel: shows and sets how a glove's tilt moves the pointer (see pointer/feel.h),
// in feel.ini beside the project file; the project file itself is never written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "glove/project.h"
#include "pointer/feel.h"

struct FeelRequest {
  bool fitted = false;    // switch to the fitted motion
  bool classic = false;   // switch back to the classic rules, keeping the values
  bool position = false;  // switch to the position way
  std::optional<double> values[kFeelValues];    // given on the command line, by FeelValue
  std::string options[kFeelValues];             // the option that gave each ("--reach")
  std::optional<double> steady[kSteadyValues];  // the same for the steadying, by SteadyValue
  std::string steadyOptions[kSteadyValues];
  void Give(FeelValue value, double number, const std::string& option) {
    values[static_cast<int>(value)] = number;
    options[static_cast<int>(value)] = option;
  }
  void Give(SteadyValue value, double number, const std::string& option) {
    steady[static_cast<int>(value)] = number;
    steadyOptions[static_cast<int>(value)] = option;
  }
  bool any() const;
};

// Prints the glove's way and values (and why it moves classic, when its entry is not in order).
int ShowFeel(const Project& project, std::int32_t id);
// Changes the glove's way and values as asked and saves them. A value out of its range is
// refused with exit status 2 and nothing saved; a value given is named by its option.
int SetFeel(const Project& project, std::int32_t id, const FeelRequest& request);
