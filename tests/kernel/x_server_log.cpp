#include "tests/kernel/x_server_log.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kernel_test {

int VirtualMouseAdds() {
  const char* path = std::getenv("TREVANI_XORG_LOG");
  if (!path) return 0;
  std::ifstream log(path);
  std::stringstream text;
  text << log.rdbuf();
  const std::string all = text.str();
  const std::string line = "Using input driver 'libinput' for 'Trevani glove pointer'";
  int count = 0;
  for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
    ++count;
  return count;
}

bool AwaitVirtualMouseAdded(int before, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (VirtualMouseAdds() <= before) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

}  // namespace kernel_test
