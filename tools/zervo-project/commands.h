// The three commands of zervo-project, on a loaded project. Each returns the exit status:
// results go to standard output, failures to standard error.
#pragma once

#include "glove/project.h"
#include "tools/zervo-project/arguments.h"

// Says on standard error when the project file holds more than the gloves that could be read
// from it (a damaged or cut file), since saving keeps only those.
void WarnIfDamaged(const Project& project);

int ListGloves(const Project& project);
int AddGlove(Project& project, const Request& request);
int RemoveGlove(Project& project, std::int32_t id);
