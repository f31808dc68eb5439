#include "platform/folders.h"

#include <cstdlib>

namespace platform {

std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/zervo";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/zervo";
}

std::string ConfigPath(const std::string& name) { return ConfigFolder() + "/" + name; }

}  // namespace platform
