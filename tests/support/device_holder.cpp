/*
 * Forks a child that opens the device as its standard input and becomes `sleep`, while the
 * constructor polls /proc until both have happened. The destructor kills the child and reaps it
 * through AwaitExit.
 */
#include "tests/support/device_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/child_process.h"

namespace testing_support {

DeviceHolder::DeviceHolder(const std::string& device) {
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    // Descriptor 0 stays open across the exec, and this is what keeps the device held.
    if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
    execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 500 && !Started(device); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Started(device)) << "the program holding " << device << " did not start";
}

DeviceHolder::~DeviceHolder() {
  kill(pid_, SIGKILL);
  AwaitExit(pid_, 5000);
}

bool DeviceHolder::Started(const std::string& device) const {
  const std::string process = "/proc/" + std::to_string(pid_);
  std::ifstream comm(process + "/comm");
  std::string name;
  std::getline(comm, name);
  std::error_code ec;
  // The link shows the device before the exec, so the name is needed to tell that `sleep` itself
  // is running. The link holds the resolved path, so a device given through a symlink would not
  // match.
  return name == "sleep" && std::filesystem::read_symlink(process + "/fd/0", ec) == device;
}

}  // namespace testing_support
