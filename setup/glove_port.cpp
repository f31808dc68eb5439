/*
 * Gives the text shown for a port number, from its link or from the list taken at construction,
 * and the port number for a device.
 */
#include "setup/glove_port.h"

#include "setup/port_link.h"

PortTexts::PortTexts() {
  if (!kPortLinks) ports_ = setup::ListDevices(setup::DetectOptions{});
}

std::string PortTexts::Of(std::int32_t comport) const {
  if (kPortLinks) return setup::PortTarget(comport);
  for (const setup::FoundDevice& port : ports_)
    if (port.linkedPort == comport) return port.usbName.empty() ? port.shown : port.usbName;
  return "(no device)";
}

std::int32_t DevicePort(const setup::FoundDevice& device) {
  return device.linkedPort ? device.linkedPort : device.suggestedPort;
}
