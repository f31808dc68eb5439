// A session bus that takes every connection and never answers: a Unix socket whose accepted
// connections are held open, read from and never written to, as a hung bus daemon does. The
// socket goes with the object.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testing_support {

class SilentBus {
 public:
  // Listens at `socketPath`; throws when it cannot.
  explicit SilentBus(const std::string& socketPath);
  ~SilentBus();
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;

  // "unix:path=...", for DBUS_SESSION_BUS_ADDRESS.
  std::string address() const { return "unix:path=" + path_; }
  // The connections taken so far.
  int connections() const { return connections_; }

 private:
  void Serve();

  std::string path_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace testing_support
