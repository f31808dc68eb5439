// Changing a registered glove: what zervo-project edit does. The port link first (a link that
// cannot be made leaves the project as it was), then the glove's label, hand or port in the
// project file as it is at that moment, under its lock (Project::Edit); a save that fails puts
// the link back as it was. The glove keeps its id, its finger ranges and its feel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "glove/project.h"

namespace setup {

struct EditRequest {
  std::optional<std::string> label;  // the label's bytes as the file holds them (Windows-1252)
  std::optional<std::int32_t> port;  // COMn
  std::optional<std::int32_t> type;  // 0 right hand, 1 left hand
  std::string device;  // the device to point the glove's port at (its new one, with `port`);
                       // empty: the links stay as they are
};

struct EditedGlove {
  bool found = false;  // the file had that glove
  DataGlove before;    // the glove as the file held it, and as it was saved
  DataGlove after;
  std::string previous;  // where the port's link pointed before, when it was repointed
};

// False when the glove is not in the file (`edited.found` false, `error` empty), the file may not
// be saved over, its lock is not had or the link cannot be made (`error` says why), or the save
// fails (the store's messages say why). `project` then holds the file as it is.
bool EditGlove(Project& project, const Project::FileState& state, std::int32_t id,
               const EditRequest& request, EditedGlove& edited, std::string& error);

}  // namespace setup
