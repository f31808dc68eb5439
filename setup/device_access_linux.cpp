#include "setup/device_access.h"

#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace setup {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string PermissionFix(const std::string& device) {
  struct stat info;
  if (stat(device.c_str(), &info) != 0) return "ask the system's administrator for access";
  const group* owner = getgrgid(info.st_gid);
  if (!owner) return "ask the system's administrator for access";
  const std::string name = owner->gr_name;
  return "it belongs to the group " + name + "; join it with: sudo usermod -aG " + name +
         " $USER, then log out and in again (the group counts from a new login)";
}

std::string StableName(const std::string& device) {
  const std::string real = RealPath(device);
  if (real.empty()) return std::string();
  DIR* dir = opendir("/dev/serial/by-id");
  if (!dir) return std::string();
  std::string name;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/dev/serial/by-id/") + entry->d_name;
    if (RealPath(path) == real) {
      name = path;
      break;
    }
  }
  closedir(dir);
  return name;
}

}  // namespace setup
