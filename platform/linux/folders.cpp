#include "platform/folders.h"

#include <cstdlib>

namespace platform {

namespace {

// `name` in the folder that the variable `xdg` names, or else in `fallback` below the home.
std::string XdgFolder(const char* xdg, const char* fallback, const char* name) {
  const char* set = std::getenv(xdg);
  if (set && *set) return std::string(set) + "/" + name;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/" + fallback + "/" + name;
}

}  // namespace

std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config", "zervo"); }

std::string ConfigPath(const std::string& name) { return ConfigFolder() + "/" + name; }

std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share", "trevani"); }

std::string DataPath(const std::string& name) { return DataFolder() + "/" + name; }

}  // namespace platform
