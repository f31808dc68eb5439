// Linux's serial devices for detect: USB serial adapters, the port links' devices, the USB
// modem-class devices.
#include <glob.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/folders.h"
#include "setup/detect.h"
#include "setup/device_access.h"
#include "setup/device_listing.h"

namespace setup {

namespace {

std::vector<std::string> Glob(const std::string& pattern) {
  std::vector<std::string> paths;
  glob_t found;
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) paths.push_back(found.gl_pathv[i]);
  }
  globfree(&found);
  return paths;
}

// The port links of the config folder: port number and the device each points at.
struct PortLinkInfo {
  std::int32_t port;
  std::string real;  // empty when it points at nothing
};

std::vector<PortLinkInfo> PortLinks() {
  std::vector<PortLinkInfo> links;
  for (const std::string& path : Glob(platform::ConfigPath("ports/COM*"))) {
    const std::string digits = path.substr(path.rfind("COM") + 3);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    links.push_back({std::atoi(digits.c_str()), RealPath(path)});
  }
  return links;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// "maker product" of the USB device behind a tty, from sysfs; empty for other devices.
std::string UsbName(const std::string& real) {
  if (real.empty()) return std::string();
  std::string folder = RealPath("/sys/class/tty/" + BaseName(real) + "/device");
  // The tty's device is a USB interface (or a port below one); the USB device holds the names.
  for (int up = 0; up < 4 && !folder.empty() && folder != "/sys"; ++up) {
    const std::string product = FirstLine(folder + "/product");
    if (!product.empty()) {
      const std::string maker = FirstLine(folder + "/manufacturer");
      return maker.empty() ? product : maker + " " + product;
    }
    folder = folder.substr(0, folder.rfind('/'));
  }
  return std::string();
}

bool IsModemClass(const std::string& real) { return BaseName(real).rfind("ttyACM", 0) == 0; }

}  // namespace

std::vector<FoundDevice> ListDevices(const DetectOptions& options) {
  const std::vector<PortLinkInfo> links = PortLinks();
  struct Candidate {
    std::string path;
    bool named;
  };
  std::vector<Candidate> candidates;
  for (const std::string& path : options.devices) candidates.push_back({path, true});
  if (candidates.empty()) {
    // Never the built-in ttyS ports unless named: a modem or a UPS may sit there. The by-id
    // names come first, so that each adapter is shown by the name that stays.
    for (const char* pattern : {"/dev/serial/by-id/*", "/dev/ttyUSB*", "/dev/ttyACM*"})
      for (const std::string& path : Glob(pattern)) candidates.push_back({path, false});
    for (const PortLinkInfo& link : links)
      if (!link.real.empty()) candidates.push_back({link.real, true});
  }

  std::vector<FoundDevice> devices;
  std::set<std::string> seen;
  for (const Candidate& candidate : candidates) {
    FoundDevice device;
    device.path = candidate.path;
    device.real = RealPath(candidate.path);
    if (!device.real.empty() && !seen.insert(device.real).second) {
      // Each real device once; a port link's target is probed even when found as ttyACM.
      if (candidate.named)
        for (FoundDevice& earlier : devices)
          if (earlier.real == device.real) earlier.probe = true;
      continue;
    }
    const std::string stable = StableName(candidate.path);
    device.shown = stable.empty() ? candidate.path : stable;
    device.usbName = UsbName(device.real);
    device.probe = candidate.named || options.all || !IsModemClass(device.real);
    for (const PortLinkInfo& link : links)
      if (!device.real.empty() && link.real == device.real) device.linkedPort = link.port;
    devices.push_back(device);
  }
  return devices;
}

std::set<std::int32_t> PortsTaken() {
  std::set<std::int32_t> taken;
  for (const PortLinkInfo& link : PortLinks()) taken.insert(link.port);
  return taken;
}

std::int32_t OwnPortToRegister(const Project&, const FoundDevice&) { return 0; }

}  // namespace setup
