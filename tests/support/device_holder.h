// Another program that has a device open and does nothing with it, as a terminal program that
// takes no lock: `sleep` with the device as its standard input. Ended with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class DeviceHolder {
 public:
  // Returns once the program runs with the device open (a test failure after five seconds).
  explicit DeviceHolder(const std::string& device);
  ~DeviceHolder();
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;
  pid_t pid() const { return pid_; }

 private:
  bool Started(const std::string& device) const;
  pid_t pid_ = -1;
};

}  // namespace testing_support
