// zervo-project check: one line for each thing that a run needs. Linux only.
#pragma once

#include "glove/project.h"

// Each line "ok", "FAIL" (with its fix) or "warn"; 0 only when nothing failed.
int CheckSetup(const Project& project, const Project::FileState& state);
