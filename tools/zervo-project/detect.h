// zervo-project detect: finds the gloves attached. Linux only.
#pragma once

#include <string>
#include <vector>

#include "glove/project.h"

// Looks at `devices`, or, when none are given, at the USB serial devices and the devices that
// the project's port links stand for. One line per device; then, for each glove found that no
// port links to yet, the command that registers it. 0 when a glove answered.
int DetectGloves(const Project& project, const std::vector<std::string>& devices);
