// Serial devices by path, as detect and check look at them: their names, what to do when this
// user may not open one, and whether a glove answers on one. The names are the system's own: on
// Linux device nodes and the links to them, on Windows the COM ports ("COM3", "\\.\COM10").
#pragma once

#include <atomic>
#include <string>

#include "platform/serial_port.h"

namespace setup {

// For a device that this user may not open: the group that owns it and how to join it, where
// the group may read and write it and is not root; otherwise who may open it, and the udev rule
// that would give it to this user.
std::string PermissionFix(const std::string& device);

// Asks the glove on `port` (opened and configured) for packets: drops the input that waited
// from before, sends "ssss", counts the whole packets framed within `windowMs` (or until
// `cancel` is set), sends "eeee" and lets it go out. Returns the packet count.
int ProbeGlove(platform::SerialPort& port, int windowMs, const std::atomic<bool>* cancel = nullptr);

// The device a path stands for, its links followed; empty when there is none. On Windows the
// port's plain name ("COM10" for "\\.\COM10"), whether or not it is there.
std::string RealPath(const std::string& path);

// The path under /dev/serial/by-id that stands for the same device, or empty (always on
// Windows, where a port has no other name).
std::string StableName(const std::string& device);

}  // namespace setup
