// Requests to end the program that come from outside its window: SIGTERM, SIGINT and SIGHUP on
// Linux (a session manager, a script's kill, Ctrl+C in a terminal, a terminal closed), the
// console's control events on Windows. Each is handed to the GUI thread's event loop, where
// `onEnd` runs; nothing else happens in the signal's own context.
//
// Threading: constructed and destroyed on the GUI thread; `onEnd` runs there too.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class EndRequests {
 public:
  explicit EndRequests(std::function<void()> onEnd);
  // The system's default handling again.
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
