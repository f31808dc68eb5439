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

std::string DataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/trevani";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/trevani";
}

std::string DataPath(const std::string& name) { return DataFolder() + "/" + name; }

}  // namespace platform
