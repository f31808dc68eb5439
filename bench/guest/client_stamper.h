// A Wayland client that notes when it is sent each pointer motion: `wev`, its output read line
// by line through a pipe and each motion line stamped as it arrives.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

class ClientStamper {
 public:
  // Starts the client on WAYLAND_DISPLAY; ok() says whether it could be started.
  ClientStamper();
  ~ClientStamper();
  ClientStamper(const ClientStamper&) = delete;
  ClientStamper& operator=(const ClientStamper&) = delete;

  bool ok() const { return pid_ > 0; }
  // Once the seat has given the client a pointer; false after `timeoutMs`.
  bool AwaitPointer(int timeoutMs);
  struct Motion {
    std::chrono::steady_clock::time_point seen;  // when its line came through the pipe
    std::uint32_t eventMs = 0;  // the event's own time: the kernel's stamp of the device's event
  };
  // Each motion so far.
  std::vector<Motion> Motions();

 private:
  void Run();

  pid_t pid_ = -1;
  int fd_ = -1;
  std::atomic<bool> pointer_{false};
  std::mutex mutex_;
  std::vector<Motion> motions_;
  std::thread thread_;
};

}  // namespace bench
