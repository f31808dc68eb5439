/*
 * Prints what setup::Detect found. The search and the probing are over before the first line
 * appears, so this code only words the results. One pass prints a line for each device and notes
 * whether a glove answered, which decides the exit status. A second pass prints the commands for
 * registering, so that they stand together below the device lines. Both the text and the examples
 * differ between Windows and other systems.
 */
#include <cstdio>

#include "platform/folders.h"
#include "tools/zervo-project/setup_commands.h"
#include "tools/zervo-project/terminal_text.h"

namespace {

#ifdef _WIN32
// A port by its name and, where the system has one, the friendly name of its device.
std::string Shown(const setup::FoundDevice& device) {
  // For example "COM3 (USB Serial Port)", or just "COM3" when the device has no friendly name.
  return device.usbName.empty() ? device.shown : device.shown + " (" + device.usbName + ")";
}
#else
// The USB name is left out here; it appears only in the line for a device that was not probed.
std::string Shown(const setup::FoundDevice& device) { return device.shown; }
#endif

// Names and reasons come from outside (USB descriptors, other users' program names): shown with
// their control characters escaped.
void PrintDevice(const setup::FoundDevice& found) {
  // Works on a copy, so the escaping does not touch the caller's device, whose name is used again
  // for the registering command.
  setup::FoundDevice device = found;
  for (std::string* text : {&device.shown, &device.usbName, &device.reason, &device.fix})
    *text = TerminalText(*text);
  const std::string label = Shown(device);
  // These pointers reach into `label` and `device`, which must stay unchanged until the line is
  // printed.
  const char* shown = label.c_str();
  const char* reason = device.reason.c_str();
  // Every case returns and there is no default, so the compiler can warn when a new state is added
  // without a line of its own.
  switch (device.state) {
    case setup::DeviceState::kNotProbed:
#ifdef _WIN32
      std::printf(
          "%s: a built-in or modem-class port; not probed (a modem, or a board that resets when "
          "its port opens, may sit on it): name it, or use --all, to probe it\n",
          shown);
#else
      // Without a USB name the line falls back to a general description, so it never has a gap
      // after the colon.
      std::printf(
          "%s: %s; not probed (opening it may reset the board on it): name it, or use "
          "--all, to probe it\n",
          shown, device.usbName.empty() ? "a USB modem-class device" : device.usbName.c_str());
#endif
      return;
    case setup::DeviceState::kAnswered:
      std::printf("%s: a glove answered (%d packets in a second)\n", shown, device.packets);
      return;
    case setup::DeviceState::kNoAnswer:
      std::printf(
          "%s: no answer (%d whole packets in a second after \"ssss\"): no glove, or one that "
          "is switched off\n",
          shown, device.packets);
      return;
    case setup::DeviceState::kMissing:
      std::printf("%s: no such device (%s)\n", shown, reason);
      return;
    case setup::DeviceState::kNoPermission:
      // `fix` is the advice on what to do about it, worked out together with the state; the line
      // for a held device ends with one too.
      std::printf("%s: no permission (%s): %s\n", shown, reason, device.fix.c_str());
      return;
    case setup::DeviceState::kHeld:
      std::printf("%s: held by another program (%s); nothing was sent to it: %s\n", shown, reason,
                  device.fix.c_str());
      return;
    case setup::DeviceState::kNotTerminal:
      std::printf("%s: not a serial device (%s)\n", shown, reason);
      return;
    case setup::DeviceState::kFailed:
      std::printf("%s: cannot be opened (%s)\n", shown, reason);
      return;
  }
}

}  // namespace

int DetectGloves(const Project& project, const setup::DetectOptions& options) {
  const std::vector<setup::FoundDevice> devices = setup::Detect(project, options);
  // Empty means that there was nothing to look at. A device that could not be opened is still in
  // the list and gets its own line below, so this message does not appear for it.
  if (devices.empty()) {
#ifdef _WIN32
    std::printf(
        "No serial ports found (looked at the system's COM ports).\nIs the glove plugged in and "
        "switched on? A port can be named: zervo-project detect COM3\n");
#else
    std::printf(
        "No serial devices found (looked at /dev/serial/by-id, /dev/ttyUSB*, /dev/ttyACM* and "
        "the port links in %s).\nIs the glove plugged in and switched on? A device elsewhere "
        "can be named: zervo-project detect /dev/ttyS0\n",
        platform::ConfigPath("ports").c_str());
#endif
    return 1;
  }
  bool answered = false;
  for (const setup::FoundDevice& device : devices) {
    PrintDevice(device);
    // One glove that answers is enough for status 0, whatever happened to the other devices.
    answered = answered || device.state == setup::DeviceState::kAnswered;
  }
  for (const setup::FoundDevice& device : devices) {
    // Port 0 stands for no suggestion, so such a device gets its line above but no command.
    if (device.suggestedPort == 0) continue;
#ifdef _WIN32
    // The glove's port is the COM port it is on: nothing to point.
    std::printf(
        "\nTo register the glove on %s:\n  zervo-project add \"My glove\" --port %d --hand right\n",
        TerminalText(device.shown).c_str(), static_cast<int>(device.suggestedPort));
#else
    // The name appears twice, once for the reader and once as the argument of --device, and both
    // are escaped in the same way.
    std::printf(
        "\nTo register the glove on %s:\n  zervo-project add \"My glove\" --port %d --hand "
        "right --device %s\n",
        TerminalText(device.shown).c_str(), static_cast<int>(device.suggestedPort),
        TerminalText(device.shown).c_str());
#endif
  }
  return answered ? 0 : 1;
}
