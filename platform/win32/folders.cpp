// The Windows directory holds the project file.
#include "platform/folders.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "platform/trace.h"

namespace platform {

std::string ConfigFolder() {
  char buffer[260];
  const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  if (length == 0) {
    Trace("GetWindowsDirectoryA failed (error %lu)", static_cast<unsigned long>(GetLastError()));
    return std::string();
  }
  if (length < sizeof buffer) return std::string(buffer, length);
  // Too long for the buffer, which then holds nothing: ask again with the size it needs.
  std::vector<char> longer(length);
  const UINT again = GetWindowsDirectoryA(longer.data(), length);
  if (again == 0 || again >= length) return std::string();
  return std::string(longer.data(), again);
}

std::string ConfigPath(const std::string& name) {
  // "%s\name" with the Windows directory; only the name when there is none.
  const std::string folder = ConfigFolder();
  if (folder.empty()) return name;
  return folder + "\\" + name;
}

std::string DataFolder() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (!local || !*local) {
    Trace("LOCALAPPDATA is not set: no folder for the user's data");
    return std::string();
  }
  return std::string(local) + "\\Trevani";
}

std::string DataPath(const std::string& name) {
  const std::string folder = DataFolder();
  return folder.empty() ? std::string() : folder + "\\" + name;
}

}  // namespace platform
