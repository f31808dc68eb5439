// Probes of what a run needs from the system, for a set-up check: each says whether the part
// is there and, in `detail`, which one it is or why it is not. None of them changes anything.
#pragma once

#include <string>

namespace platform {

// The desktop that a run drives: on X11, the display named by DISPLAY opens and has the XTest
// extension.
bool ProbeDesktop(std::string& detail);

// The sound device of the tone opens for playback (the tone is then heard; without it a run
// works, silently).
bool ProbeSoundDevice(std::string& detail);

}  // namespace platform
