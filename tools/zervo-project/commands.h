// The project commands of zervo-project (list, add, edit, remove), on a loaded project. Each
// returns the exit status: results go to standard output, failures to standard error.
#pragma once

#include <cstdint>
#include <string>

#include "glove/project.h"
#include "setup/edit_glove.h"

struct Request {
  std::string label;      // add: bytes exactly as given
  std::int32_t port = 0;  // add: COMn
  std::int32_t type = 0;  // add: 0 right hand, 1 left hand
  std::string device;     // add: empty when no link is asked for
};

// Says on standard error when the project file holds more than the gloves that could be read
// from it (a damaged or cut file), since saving keeps only those.
void WarnIfDamaged(const Project& project, const Project::FileState& state);

// False, after saying why on standard error, when the project file is there but was not read
// whole: saving over it would lose the gloves that could not be read.
bool SafeToSave(const Project::FileState& state);

int ListGloves(const Project& project, const Project::FileState& state);
int AddGlove(Project& project, const Project::FileState& state, const Request& request);
// `change.label` as typed (UTF-8, or bytes that are no UTF-8).
int EditGlove(Project& project, const Project::FileState& state, std::int32_t id,
              setup::EditRequest change);
int RemoveGlove(Project& project, const Project::FileState& state, std::int32_t id);
