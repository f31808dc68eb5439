// Removing a glove: what zervo-project remove and the set-up window's Remove both do. The glove
// leaves the project file as it is at that moment, under its lock (another program's change
// since it was read stays), and its feel and the autostart entry that starts a run on it go too.
#pragma once

#include <cstdint>
#include <string>

#include "glove/project.h"

namespace setup {

struct RemovedGlove {
  bool found = false;          // the file had that glove
  bool autostartGone = false;  // the autostart entry named it and was removed
  std::string autostartWhere;  // that entry's file or registry value
};

// False when the glove is not in the file (`removed.found` false), the file may not be saved
// over or its lock is not had (`error` says why), or the save fails (the store's messages say
// why, `error` is empty). An autostart entry or a feel that cannot be removed leaves the glove
// removed and says so in `error`, with true. `project` then holds the file as it is. With
// `expected`, the glove is removed only while it is still that glove (its id not given to another
// one since): otherwise `removed.found` is false.
bool RemoveGlove(Project& project, std::int32_t id, RemovedGlove& removed, std::string& error,
                 const DataGlove* expected = nullptr);

}  // namespace setup
