#include "setup/remove_glove.h"

#include "setup/autostart.h"
#include "setup/calibration.h"

namespace setup {

bool RemoveGlove(Project& project, std::int32_t id, RemovedGlove& removed, std::string& error,
                 const DataGlove* expected) {
  error.clear();
  DataGlove gone;
  const LockedEdit edit = project.Edit([&](Project& fresh) {
    const DataGlove* glove = fresh.GetGlove(id);
    removed.found = glove != nullptr && (!expected || SameGlove(*glove, *expected));
    if (!removed.found) return false;
    gone = *glove;
    return fresh.RemoveGlove(id);
  });
  if (!edit.saved()) {
    error = EditRefusal(edit);
    return false;
  }
  const std::optional<AutostartEntry> entry = ReadAutostart();
  if (entry && AutostartNames(*entry, gone)) {
    removed.autostartWhere = entry->where;
    removed.autostartGone = DeleteAutostart(error);
  }
  return true;
}

}  // namespace setup
