// zervo-project autostart: makes or removes the entry that starts a glove's run at login, and
// says what came of it.
#pragma once

#include <cstdint>

#include "glove/project.h"

// Makes the entry for the glove `id` of the project; 1 when it has no such glove or the entry
// cannot be made.
int AutostartGlove(const Project& project, std::int32_t id);
// Removes the entry; 0 also when there was none.
int AutostartOff();
