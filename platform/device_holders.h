// Who else has a serial device: the processes that hold it open, and the lock file of a
// terminal program. The set-up tools look before they open another program's device.
//
// Threading: any thread; both read the file system only.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct DeviceHolder {
  int pid = 0;
  std::string program;  // the program's name, as the system shows it
};

// The processes other than this one that have the device at `devicePath` open, as far as this
// user can see them (on Linux, /proc/<pid>/fd of its own processes, or all of them as root). A
// pseudo-terminal's far end (the process that holds its master side) does not count: it is
// the line's other end, as the far end of a cable is. Empty on Windows, where a port that is
// open elsewhere cannot be opened at all.
std::vector<DeviceHolder> DeviceHolders(const std::string& devicePath);

// The lock file that a terminal program made for the device (UUCP style, LCK..ttyUSB0 in
// /run/lock or /var/lock), by the name of the device that `devicePath` stands for; empty when
// there is none, or when the process it names (its id in ASCII or as a binary int) is gone.
// Read only: no lock file is made or removed.
std::string DeviceLockFile(const std::string& devicePath);

// "minicom (pid 1234)", or several of them joined by commas.
inline std::string HoldersText(const std::vector<DeviceHolder>& holders) {
  std::string text;
  for (const DeviceHolder& holder : holders) {
    if (!text.empty()) text += ", ";
    text += holder.program + " (pid " + std::to_string(holder.pid) + ")";
  }
  return text;
}

}  // namespace platform
