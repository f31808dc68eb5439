// Where the running program takes requests on Windows: the toolkit's IPC (DDE) service of the
// user's session and its topic. Its "State" request answers the running program's state.
#pragma once

#include <wx/string.h>
#include <wx/utils.h>

namespace platform {

constexpr char kSessionTopic[] = "trevani";

inline wxString SessionServiceName() { return "trevani-" + wxGetUserId(); }

}  // namespace platform
