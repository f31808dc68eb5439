// Registering a glove: what zervo-project add and the set-up window's Add both do. The port
// link first (a link that cannot be made leaves the project as it was), then the glove under
// the next free id, then the project file through the store's save; a save that fails puts the
// link back as it was. The glove is added to the project file as it is at that moment, under its
// lock (Project::Edit), and `project` then holds the file as saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "glove/project.h"

namespace setup {

struct AddRequest {
  std::string label;      // the label's bytes as the file holds them (Windows-1252)
  std::int32_t port = 0;  // COMn
  std::int32_t type = 0;  // 0 right hand, 1 left hand
  std::string device;     // the device to point COMn at; empty: no link is made (Windows:
                          // no link ever; a device names its port, which must be COMn)
};

// Why `typed` cannot be a glove's label, in one sentence for the user; empty when it can. A label
// is not empty, and the project file holds it in Windows-1252: a character that the code page
// lacks would come back as '?', so such a label is refused with the characters named.
std::string LabelRefusal(const wxString& typed);

struct AddedGlove {
  std::int32_t id = 0;
  std::string previous;  // where the port's link pointed before, when it was repointed
};

// False when the project file may not be saved over, its lock is not had or the link cannot be
// made (`error` says why), or when the save fails: the store's messages then say why, and
// `error` holds only a link that could not be put back (often nothing). A glove that was not saved
// is not left in `project` either.
bool AddGlove(Project& project, const Project::FileState& state, const AddRequest& request,
              AddedGlove& added, std::string& error);

// The gloves of `project` that a new glove on port `port` would share its port with, or the device
// its port reaches (`device`, the device that the port is to be pointed at; empty: where the port
// leads now), so that a front end asks before it registers a second glove there.
std::vector<DataGlove> GlovesSharing(const Project& project, std::int32_t port,
                                     const std::string& device);

}  // namespace setup
