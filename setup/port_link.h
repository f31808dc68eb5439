// The link <config folder>/ports/COMn that points a port number at a device.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

// The path of the link for port `comport`.
std::string PortLinkPath(std::int32_t comport);

// False, with the reason, when something other than a link already sits at that path (a link
// is never made over a real file or folder).
bool PortLinkAllowed(std::int32_t comport, std::string& error);

// Makes (or repoints) the link for `comport` at `device`, made absolute, creating the folders.
// `previous` receives the old target when a link was repointed. False, with the reason.
bool MakePortLink(std::int32_t comport, const std::string& device, std::string& previous,
                  std::string& error);

// The device that port `comport` stands for, as a run resolves it, and where it points when it
// is a link ("<device> -> <target>"); "(no device)" when it stands for nothing.
std::string PortDevice(std::int32_t comport);

// The device that port `comport` reaches: a link's target (the device the user plugged in), or
// the device itself when the port is no link; "(no device)" when it stands for nothing.
std::string PortTarget(std::int32_t comport);

// Undoes MakePortLink: points the link back at `previous`, or removes it when there was none.
bool RestorePortLink(std::int32_t comport, const std::string& previous, std::string& error);

}  // namespace setup
