/*
 * Applies one edit in two stages, first the port's link and then the project record, so that a
 * failed second stage can undo the first. The callback given to Edit fills `edited` as it goes,
 * and its return value decides whether there is anything to save.
 */
#include "setup/edit_glove.h"

#include "setup/calibration.h"
#include "setup/port_link.h"

namespace setup {

bool EditGlove(Project& project, const Project::FileState& state, std::int32_t id,
               const EditRequest& request, EditedGlove& edited, std::string& error) {
  edited = EditedGlove();
  error = SaveRefusal(state);
  if (!error.empty()) return false;
  const DataGlove* known = project.GetGlove(id);
  if (!known) return false;
  const std::int32_t port = request.port.value_or(known->comport);
  const bool linked = !request.device.empty();
  if (linked && !MakePortLink(port, request.device, edited.previous, error)) return false;
  const LockedEdit edit = project.Edit([&](Project& fresh) {
    // Looked up again because `fresh` may no longer hold the glove that `known` found.
    DataGlove* glove = fresh.GetGlove(id);
    edited.found = glove != nullptr;
    if (!glove) return false;
    edited.before = *glove;
    if (request.label) glove->label = *request.label;
    if (request.port) glove->comport = *request.port;
    if (request.type) glove->type = *request.type;
    edited.after = *glove;
    return true;
  });
  if (!edit.saved()) {
    error = EditRefusal(edit);
    if (linked) {
      std::string restoreError;
      RestorePortLink(port, edited.previous, restoreError);
      // A glove missing from the file leaves `error` empty, so the separator goes in only between
      // two texts.
      if (!restoreError.empty()) error += (error.empty() ? "" : "; ") + restoreError;
    }
    return false;
  }
  return true;
}

}  // namespace setup
