// The set-up check: one line for each thing that a run needs (the project file, each glove's
// port, the desktop, the screen saver, sound, where each applies), as values for a front end to
// show. On Windows the desktop line is the input desktop and its screen; a port is the system's.
//
// Threading: any thread. Each glove's port is asked for packets for a second, as detect asks;
// the desktop lines ask the X server and the session bus, each under
// its own time-out (a few seconds at the most), so a window runs CheckSetup on a worker.
#pragma once

#include <string>
#include <vector>

#include "glove/project.h"

namespace setup {

struct CheckLine {
  enum Verdict { kOk, kFail, kWarn };
  Verdict verdict = kOk;
  std::string text;  // what was looked at and what was found
  std::string fix;   // kFail: what to do; kWarn: what it means for a run; empty for kOk
};

std::vector<CheckLine> CheckSetup(const Project& project, const Project::FileState& state);

// True when any line failed: a run would not work as things are.
bool AnyFailed(const std::vector<CheckLine>& lines);

}  // namespace setup
