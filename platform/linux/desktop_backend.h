// Linux has two ways into the desktop: XTest, which only an X server hears, and a virtual mouse
// made through the kernel's uinput device, which every Wayland compositor, the X server and the
// text console read like a real mouse. This header says which one a run uses, opens either, and
// answers the questions a user asks when the pointer does not move.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

enum class DesktopBackend { X11, Uinput };

// "x11" or "uinput", as TREVANI_DESKTOP takes them.
const char* DesktopBackendName(DesktopBackend backend);

// The value of an environment variable, or null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// XTest in an X11 session (DISPLAY set and no WAYLAND_DISPLAY, or XDG_SESSION_TYPE=x11), the
// kernel's virtual mouse in a Wayland session or on the console; TREVANI_DESKTOP=x11 or =uinput
// decides instead. An empty variable counts as not set.
DesktopBackend ChooseDesktopBackend(const EnvLookup& env);

// The choice for this process, made from its environment on the first call.
DesktopBackend SystemDesktopBackend();

// Opens a desktop of the given back end for the calling thread, as OpenSystemDesktop does.
// Uinput uses the process's one virtual mouse (made on the first call that needs it, and made
// again on a later call when it could not be made); when it cannot be made the desktop is the X
// display's, if one can be reached, and `problem` says why the pointer may not move.
std::unique_ptr<Desktop> OpenDesktop(DesktopBackend backend, std::string* problem);

// The X display of DISPLAY through XTest; `problem` set when no pointer can be moved there.
std::unique_ptr<Desktop> OpenX11Desktop(std::string* problem);

// The name of the process's virtual mouse.
extern const char kVirtualMouseName[];

// The name of the process's virtual tablet, which puts the pointer at places; its axes run
// from 0 to kVirtualTabletAxisMax across all the desktop's screens.
extern const char kVirtualTabletName[];
constexpr int kVirtualTabletAxisMax = 32767;

// Makes the process's virtual mouse unless it is there; false and `reason` when it cannot.
bool MakeVirtualMouse(std::string& reason);

// The kernel's name of the process's virtual mouse ("input17": its folder under
// /sys/devices/virtual/input), or empty when there is none.
std::string VirtualMouseSysName();
// The same for the virtual tablet (made by the first run that places the pointer).
std::string VirtualTabletSysName();

// Whether /dev/uinput can be opened for writing, as the virtual mouse needs; `reason` is the
// system's word when it cannot.
bool ProbeUinput(std::string& reason);

enum class ScreenSaverService {
  NoBus,     // no session bus to ask
  Answers,   // org.freedesktop.ScreenSaver answered on it
  NoAnswer,  // the bus is there, the service did not answer (`detail` says what the bus said)
  Silent,    // the bus took the connection and did not answer within kBusConnectLimitMs
};
// Gives up on a silent bus after kBusConnectLimitMs, and on the service after two seconds more.
ScreenSaverService ProbeScreenSaverService(std::string& detail);

}  // namespace platform
