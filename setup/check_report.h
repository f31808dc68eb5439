// The lines of the set-up check as they are found, and what of the check differs by
// system: how a port leads to its device, what to do about a port that does not open, and the
// desktop (with the screen saver and sound where a run needs them).
#pragma once

#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "setup/check.h"

namespace setup {

class CheckReport {
 public:
  void Ok(const std::string& what) { lines_.push_back({CheckLine::kOk, what, std::string()}); }
  void Fail(const std::string& what, const std::string& fix) {
    lines_.push_back({CheckLine::kFail, what, fix});
  }
  void Warn(const std::string& what, const std::string& note) {
    lines_.push_back({CheckLine::kWarn, what, note});
  }
  std::vector<CheckLine>& lines() { return lines_; }

 private:
  std::vector<CheckLine> lines_;
};

// How the port's name leads to its device, for the user: "COM3 -> link -> device".
std::string PortChain(const std::string& port, const std::string& device);

// What the port check says of a port that opens.
std::string PortOpensText();

// What to do when the glove's port stands for the wrong device, or for none: point it at the
// glove's device, or move the glove to the port that it is on (zervo-project edit).
std::string ReconnectFix(const DataGlove& glove);

// What to do when the glove's port has no device: plug the glove in, or ReconnectFix.
std::string MissingPortFix(const DataGlove& glove);

// The line of the desktop that a run drives, as its probe finds it: "desktop: " and what the
// probe says, failing with `fix` when the desktop cannot be reached.
void CheckProbedDesktop(CheckReport& report, const std::string& fix);

// The lines of the desktop that a run drives, then those of what goes with it (the screen
// saver, sound) where they apply.
void CheckDesktopLines(CheckReport& report);

}  // namespace setup
