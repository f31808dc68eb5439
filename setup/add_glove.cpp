#include "setup/add_glove.h"

#include "glove/label_text.h"
#include "link/serial_link.h"
#include "platform/serial_port.h"
#include "pointer/feel_store.h"
#include "setup/calibration.h"
#include "setup/com_port_name.h"
#include "setup/device_access.h"
#include "setup/port_link.h"

namespace setup {

namespace {

// False, with the reason, when a group left for `id` may still be there. A feel file that does
// not parse whole moves every glove the classic way until it is mended; it stops no add.
bool ForgetStaleFeel(std::int32_t id, std::string& error) {
  FeelStore store;
  store.Load();
  if (store.damaged() || ForgetFeel(id, error)) return true;
  error = "the feel left for id " + std::to_string(id) + " cannot be dropped (" + error +
          "), so the new glove would inherit it; nothing was changed";
  return false;
}

// The device that port `comport` reaches now, links followed; empty when none.
std::string PortReaches(std::int32_t comport) {
  return RealPath(platform::ResolvePortDevice(SerialLink::PortName(comport)));
}

}  // namespace

std::string LabelRefusal(const wxString& typed) {
  if (typed.empty()) return "give the glove a label: it is the name the glove list shows";
  const wxString lacking = CharactersLabelsLack(typed);
  if (lacking.empty()) return std::string();
  wxString named;
  for (wxUniChar ch : lacking) named += (named.empty() ? "" : " ") + wxString(ch);
  return std::string("the label cannot hold ") + named.utf8_str().data() +
         ": the project file keeps a label in the Windows-1252 code page, which lacks " +
         (lacking.length() == 1 ? "it" : "them") + "; give a label without them";
}

std::vector<DataGlove> GlovesSharing(const Project& project, std::int32_t port,
                                     const std::string& device) {
  const std::string reached = device.empty() ? PortReaches(port) : RealPath(device);
  std::vector<DataGlove> sharing;
  for (std::size_t i = 0; i < project.gloves.size(); ++i) {
    const DataGlove& glove = project.gloves[i];
    if (glove.comport == port || (!reached.empty() && PortReaches(glove.comport) == reached))
      sharing.push_back(glove);
  }
  return sharing;
}

bool AddGlove(Project& project, const Project::FileState& state, const AddRequest& request,
              AddedGlove& added, std::string& error) {
  error = SaveRefusal(state);
  if (!error.empty()) return false;
#ifdef _WIN32
  // A port is the system's COMn itself: a device names its port, which must be the one asked
  // for, and no link is made.
  const std::int32_t own = request.device.empty() ? request.port : ComPortNumber(request.device);
  if (own != request.port) {
    error = own ? "the glove's device COM" + std::to_string(own) + " is port " +
                      std::to_string(own) + " itself: register it on port " + std::to_string(own) +
                      ", not port " + std::to_string(request.port)
                : "no COM port is named " + request.device +
                      ": on Windows a glove's port is the COM port it is on";
    return false;
  }
  const bool linked = false;
#else
  const bool linked = !request.device.empty();
#endif
  if (linked && !MakePortLink(request.port, request.device, added.previous, error)) return false;
  // The glove goes into the file as it is now, under its lock: a glove that another program
  // added since `project` was read stays, and the new one takes the id after it.
  // A feel left in feel.ini for the id it gets (a glove removed while its feel could not go with
  // it) is dropped first: the new glove does not inherit it.
  std::string feelError;
  const LockedEdit edit = project.Edit([&](Project& fresh) {
    added.id = fresh.AddGlove(request.label, request.port, request.type).id;
    return ForgetStaleFeel(added.id, feelError);
  });
  if (!edit.saved()) {
    error = feelError.empty() ? EditRefusal(edit) : feelError;
    if (linked) {
      std::string restoreError;
      RestorePortLink(request.port, added.previous, restoreError);
      if (!restoreError.empty()) error += (error.empty() ? "" : "; ") + restoreError;
    }
    added.id = 0;
    return false;
  }
  return true;
}

}  // namespace setup
