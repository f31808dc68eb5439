/*
 * Turns a port number into the device text shown for it, and a found device into the port number
 * to use.
 */
#include "tools/trevani-setup/glove_port.h"

#include "tools/setup/port_link.h"

std::string PortDeviceText(std::int32_t comport) {
  if (kPortLinks) return setup::PortTarget(comport);
  for (const setup::FoundDevice& port : setup::ListDevices(setup::DetectOptions{}))
    if (port.linkedPort == comport) return port.usbName.empty() ? port.shown : port.usbName;
  return "(no device)";
}

std::int32_t DevicePort(const setup::FoundDevice& device) {
  // A linkedPort of 0 counts as none.
  return device.linkedPort ? device.linkedPort : device.suggestedPort;
}
