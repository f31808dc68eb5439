// Serial devices by path, as detect and check look at them: whether this user can open one,
// whether another program holds it, and whether a glove answers on it. Linux only.
#pragma once

#include <atomic>
#include <string>

namespace setup {

struct DeviceAccess {
  enum Kind {
    kOpened,        // open for reading and writing; `fd` is ours
    kMissing,       // no such device (or a link that points at nothing)
    kNoPermission,  // this user may not open it
    kHeld,          // another program has it open
    kNotTerminal,   // it opens but is no serial device
    kFailed,        // anything else
  };
  Kind kind = kFailed;
  std::string reason;  // the system's reason, or who holds it
  int fd = -1;
};

// Opens `device` as the program's port does: read and write, non-blocking, not as the
// controlling terminal, and taken for ourselves (flock) only when no other program holds it the
// ways serial programs do (a lock on it, exclusive terminal mode, a lock file in /run/lock).
// A program that merely has it open is not seen: the simulated glove keeps its own terminal
// open, as the line's far end. Nothing is written. The caller closes `fd` with
// CloseDevice.
DeviceAccess OpenDevice(const std::string& device);
void CloseDevice(DeviceAccess& access);

// For a device that this user may not open: the group that owns it and how to join it.
std::string PermissionFix(const std::string& device);

// Sets the line as the program does (raw, 115200 8N1), sends "ssss", counts the whole packets
// framed within `windowMs` (or until `cancel` is set), sends "eeee" and drops what is left. Returns
// the packet count.
int ProbeGlove(int fd, int windowMs, const std::atomic<bool>* cancel = nullptr);

// The device a path stands for, its links followed; empty when there is none.
std::string RealPath(const std::string& path);

// The path under /dev/serial/by-id that stands for the same device, or empty.
std::string StableName(const std::string& device);

}  // namespace setup
