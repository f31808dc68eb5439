// The benchmark's own connections to the X server the program runs on. MotionStamper is a
// client of its own that notes the time of every pointer move the server reports on the root
// window; XControl plays the user: it finds the program's window, moves the pointer and clicks.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct Motion {
  int x = 0;
  int y = 0;
  Clock::time_point seen;
};

class MotionStamper {
 public:
  // Throws when the display cannot be opened.
  explicit MotionStamper(const std::string& display);
  ~MotionStamper();
  MotionStamper(const MotionStamper&) = delete;
  MotionStamper& operator=(const MotionStamper&) = delete;

  // Notes moves from now on, on a thread of its own.
  void Start(std::size_t expected);
  // Stops and returns the moves noted, in the order the server sent them.
  std::vector<Motion> Stop();

 private:
  void Run();

  struct Connection;
  Connection* connection_;
  std::atomic<bool> stop_{false};
  std::vector<Motion> motions_;
  std::thread thread_;
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class XControl {
 public:
  explicit XControl(const std::string& display);
  ~XControl();
  XControl(const XControl&) = delete;
  XControl& operator=(const XControl&) = delete;

  int width() const;
  int height() const;
  // The top-level window of process `pid` titled `title`, once it is mapped; 0 after
  // `timeoutMs`.
  unsigned long FindWindow(int pid, const std::string& title, int timeoutMs);
  Geometry GeometryOf(unsigned long window);
  // Where the server has the pointer.
  void PointerAt(int& x, int& y);
  // Puts the pointer at (x, y) and waits until the server has done it.
  void MovePointer(int x, int y);
  // A left click at (x, y); returns once the server has taken it.
  void Click(int x, int y);

 private:
  struct Connection;
  Connection* connection_;
};

}  // namespace bench
