#include "tools/setup/add_glove.h"

#include "tools/setup/calibration.h"
#include "tools/setup/port_link.h"

namespace setup {

bool AddGlove(Project& project, const Project::FileState& state, const AddRequest& request,
              AddedGlove& added, std::string& error) {
  error = SaveRefusal(state);
  if (!error.empty()) return false;
  const bool linked = !request.device.empty();
  if (linked && !MakePortLink(request.port, request.device, added.previous, error)) return false;
  const DataGlove& glove = project.AddGlove(request.label, request.port, request.type);
  added.id = glove.id;
  if (!project.Save()) {
    if (linked) RestorePortLink(request.port, added.previous, error);
    // The glove stays out of the project, as it stays out of the file.
    project.RemoveGlove(added.id);
    added.id = 0;
    return false;
  }
  return true;
}

}  // namespace setup
