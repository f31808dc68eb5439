// Serial devices by name on Windows: a port is the system's COMn, with no links and no groups.
#include "setup/device_access.h"

#include "setup/com_port_name.h"

namespace setup {

std::string RealPath(const std::string& path) {
  const std::int32_t number = ComPortNumber(path);
  return number ? "COM" + std::to_string(number) : std::string();
}

std::string PermissionFix(const std::string&) {
  return "ask the system's administrator for access to the port";
}

std::string StableName(const std::string&) { return std::string(); }

}  // namespace setup
