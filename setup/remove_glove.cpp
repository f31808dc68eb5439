#include "setup/remove_glove.h"

#include "pointer/feel_store.h"
#include "setup/autostart.h"
#include "setup/calibration.h"

namespace setup {

bool RemoveGlove(Project& project, std::int32_t id, RemovedGlove& removed, std::string& error,
                 const DataGlove* expected) {
  error.clear();
  // The glove's feel goes with it, or a glove added later under the same id would inherit it:
  // a feel file that cannot be read keeps the glove too.
  std::string feelError;
  if (FeelStore().Load(&feelError) == platform::ReadResult::kFailed) {
    error = feelError + ", so the glove's feel cannot be removed with it; nothing was changed";
    return false;
  }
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
  if (!ForgetFeel(id, feelError)) {
    if (!error.empty()) error += "; ";
    error += "its feel stays in " + FeelStore::FileName() + ": " + feelError;
  }
  return true;
}

}  // namespace setup
