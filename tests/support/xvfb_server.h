// A virtual X server of the test's own: Xvfb picks a free display number (-displayfd), so
// parallel tests never collide, and keeps its settings when clients disconnect (-noreset).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class XvfbServer {
 public:
  // Starts Xvfb with one screen of the given size and any further options ("-extension",
  // "XTEST" turns one off); throws when it does not come up.
  explicit XvfbServer(int width = 1280, int height = 1024,
                      const std::vector<std::string>& options = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", for DISPLAY or XOpenDisplay.
  const std::string& display() const { return display_; }
  int width() const { return width_; }
  int height() const { return height_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  int width_;
  int height_;
};

// For a program's main: the server started, or null with the reason on standard error.
std::unique_ptr<XvfbServer> StartXvfbOrSayWhy(int width = 1280, int height = 1024);

// The server that the XVFB test main started for this process (DISPLAY points at it).
XvfbServer& TestXServer();

}  // namespace testing_support
