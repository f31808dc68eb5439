/*
 * Counts the lines in the X server's log that report libinput taking up a named device, and polls
 * until that count passes an earlier one. Take the earlier count before making the device, or its
 * line may already be included and the wait times out.
 */
#include "tests/kernel/x_server_log.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kernel_test {

int VirtualMouseAdds() { return DeviceAdds("Trevani glove pointer"); }

bool AwaitVirtualMouseAdded(int before, int timeoutMs) {
  return AwaitDeviceAdded("Trevani glove pointer", before, timeoutMs);
}

int DeviceAdds(const char* name) {
  const char* path = std::getenv("TREVANI_XORG_LOG");
  // Without a log the count stays 0, so a wait from 0 runs to its time-out.
  if (!path) return 0;
  std::ifstream log(path);
  std::stringstream text;
  text << log.rdbuf();
  const std::string all = text.str();
  // The closing quote keeps a longer name that starts with `name` from counting.
  const std::string line = std::string("Using input driver 'libinput' for '") + name + "'";
  int count = 0;
  for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
    ++count;
  return count;
}

bool AwaitDeviceAdded(const char* name, int before, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (DeviceAdds(name) <= before) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

}  // namespace kernel_test
