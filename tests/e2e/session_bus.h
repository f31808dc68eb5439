// A session bus of the test's own: a real dbus-daemon on a socket in the test's folder, named by
// DBUS_SESSION_BUS_ADDRESS while it lives; the program's interface on it seen through gdbus, and
// its State signals through dbus-monitor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/support/scoped_env.h"

namespace e2e {

// Reads again until `read` gives `expected` or `timeoutMs` has passed; returns the last value read.
std::string AwaitValue(const std::function<std::string()>& read, const std::string& expected,
                       int timeoutMs);

class SessionBus {
 public:
  // Throws when the daemon does not come up.
  explicit SessionBus(const std::string& folder);
  ~SessionBus();

  // Calls `method` of io.github.trevani.Trevani with gdbus's text form of `args` (say "7");
  // true when the call was answered without an error.
  bool Call(const std::string& method, const std::string& args = "");
  // The State property; empty when nobody answers.
  std::string State();
  // Looks again until the State is `expected` or `timeoutMs` has passed; returns the last seen.
  std::string AwaitState(const std::string& expected, int timeoutMs = 3000);

  // From now on, records the values of State that PropertiesChanged signals carry.
  void WatchStates();
  std::vector<std::string> SignalledStates();

  // A notification service on the bus (see notification_service.cpp), until the bus restarts.
  void ServeNotifications();
  // The bodies of the notifications shown so far, once there are at least `count` or
  // `timeoutMs` has passed.
  std::vector<std::string> Notifications(std::size_t count = 0, int timeoutMs = 0);

  // The daemon ends and, `awayMs` later, a new one starts on the same address, as at a restart
  // of the session's bus: every connection to the old one is closed.
  void Restart(int awayMs = 0);
  // The bus's socket, which is $XDG_RUNTIME_DIR/bus for the folder given at construction.
  std::string address() const;

 private:
  void StartDaemon();

  std::string folder_;
  std::unique_ptr<Program> daemon_;
  std::unique_ptr<Program> monitor_;
  std::unique_ptr<Program> notifications_;
  testing_support::ScopedEnv env_;
};

}  // namespace e2e
