// zervo-project detect and check: the set-up library's findings, printed.
#pragma once

#include <string>
#include <vector>

#include "glove/project.h"
#include "setup/detect.h"

// One line per device looked at; then, for each glove found that no port links to yet, the
// command that registers it. 0 when a glove answered.
int DetectGloves(const Project& project, const setup::DetectOptions& options);

// Each line "ok", "FAIL" (with its fix) or "warn"; 0 only when nothing failed.
int CheckSetup(const Project& project, const Project::FileState& state);
