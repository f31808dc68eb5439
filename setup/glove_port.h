// A glove's port as the window shows it and as Add registers it, on each system. Linux: port n
// is the link <config folder>/ports/COMn, which Add points at the chosen device. Windows: port n
// is the system's own COMn, so Add takes n from the chosen port and makes no link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/detect.h"

// True where a port is a link that Add makes.
#ifdef _WIN32
constexpr bool kPortLinks = false;
#else
constexpr bool kPortLinks = true;
#endif

// What each port stands for, for the glove list: on Linux the device it reaches (a link's
// target); on Windows the name the system gives COMn (or COMn itself when it gives none), and
// "(no device)" when the system has no such port. Windows' ports are listed once, when this is
// made, not once for each glove.
class PortTexts {
 public:
  PortTexts();
  std::string Of(std::int32_t comport) const;

 private:
  std::vector<setup::FoundDevice> ports_;  // Windows: the system's COM ports
};

// The port number that Add registers for `device`: the port that already points at it (on
// Windows its own COMn), or the one detect suggests; 0 when there is neither.
std::int32_t DevicePort(const setup::FoundDevice& device);
