// Finding the gloves attached: which serial devices to look at, and what each one said. The
// results are values for a front end to show; nothing here prints.
//
// Threading: any thread; ProbeDevice blocks for about a second, so a window runs it on a
// worker (see background_job.h) and may cancel it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "glove/project.h"

namespace setup {

struct DetectOptions {
  // Devices named by the user: these only, each probed whatever its kind.
  std::vector<std::string> devices;
  // Also probe the USB modem-class devices (ttyACM*; on Windows also the built-in COM ports),
  // which are listed but left alone without it.
  bool all = false;
};

enum class DeviceState {
  kNotProbed,     // listed only (a ttyACM device without --all), or not probed yet
  kAnswered,      // a glove answered "ssss"
  kNoAnswer,      // opened, but too few whole packets came
  kMissing,       // no such device (or a link that points at nothing)
  kNoPermission,  // this user may not open it
  kHeld,          // another program has it; nothing was sent to it
  kNotTerminal,   // it opens but is no serial device
  kFailed,        // anything else
};

struct FoundDevice {
  std::string path;     // the path looked at, as named or as found (Windows: the port's name
                        // as it opens, "COM3" or "//./COM10")
  std::string shown;    // how to show it: its /dev/serial/by-id name where it has one ("COMn")
  std::string real;     // the device node, links followed; empty when there is none ("COMn")
  std::string usbName;  // the USB maker and product, where the system knows them (Windows: the
                        // port's friendly name, where the system has one)
  bool probe = true;    // detect probes it (false: listed only)
  DeviceState state = DeviceState::kNotProbed;
  std::string reason;              // the system's reason, or who holds it
  std::string fix;                 // what the user can do about the state, where there is something
  int packets = 0;                 // whole packets framed in the probe's second
  std::int32_t linkedPort = 0;     // n of the port link ports/COMn that points at it, or 0
                                   // (Windows: n of the port COMn that it is)
  std::int32_t suggestedPort = 0;  // answered and not linked: the port to register it on
                                   // (Windows: its own n, when no glove of the project has it)
};

// The devices detect looks at, unprobed: the named ones; or else the USB serial adapters
// (ttyUSB*, by their /dev/serial/by-id names), the devices that the project's port links
// point at, and the ttyACM* devices (listed, probed only with `all`). Each real device once.
// On Windows: the system's COM ports, each once and by number; the built-in and the USB
// modem-class ones are listed, probed only with `all`.
std::vector<FoundDevice> ListDevices(const DetectOptions& options);

// Opens the device as the program's port does and asks it for packets for a second, leaving
// its line as it was. Fills state, reason, fix and packets. Ends early once `cancel` is set.
void ProbeDevice(FoundDevice& device, const std::atomic<bool>* cancel = nullptr);

// Gives each answered device that no port link points at the next free port number (free of
// the project's gloves and of the port links); on Windows its own port number, unless a glove
// of the project uses that already.
void SuggestPorts(const Project& project, std::vector<FoundDevice>& devices);

// The whole of detect: ListDevices, ProbeDevice on those it probes, SuggestPorts.
std::vector<FoundDevice> Detect(const Project& project, const DetectOptions& options,
                                const std::atomic<bool>* cancel = nullptr);

// The first port number that neither a glove of the project nor a port link uses.
std::int32_t NextFreePort(const Project& project);

}  // namespace setup
