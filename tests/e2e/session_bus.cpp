/*
 * Runs a private dbus-daemon and its helpers as child processes that leave their output in files
 * in folder_, and reads the results back from those files or from gdbus. Changes arrive at their
 * own pace, so the waiting functions poll until a deadline. WatchStates has to come before
 * SignalledStates, and ServeNotifications before Notifications; after a Restart both helpers must
 * be started again.
 */
#include "tests/e2e/session_bus.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

const char kCall[] =
    "gdbus call --session --dest io.github.trevani.Trevani --object-path "
    "/io/github/trevani/Trevani --method ";

// For a file made by a shell redirection, existence proves nothing, as the shell creates it before
// the command runs; `nonEmpty` waits for the first output instead. A socket has no size to wait
// for, so its existence has to do.
bool WaitFor(const std::string& path, bool nonEmpty) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && (!nonEmpty || info.st_size > 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

SessionBus::SessionBus(const std::string& folder) : folder_(folder) {
  StartDaemon();
  // Session's constructor unsets this variable, so a SessionBus has to be made after the Session,
  // and before the program that is to find it is started.
  env_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder_ + "/bus");
}

void SessionBus::StartDaemon() {
  const std::string socket = folder_ + "/bus";
  // With --nofork the daemon stays the very process that daemon_ holds, instead of moving to the
  // background.
  daemon_ = std::make_unique<Program>(
      "/usr/bin/dbus-daemon",
      std::vector<std::string>{"--session", "--nofork", "--address=unix:path=" + socket},
      folder_ + "/dbus-daemon.log");
  if (!WaitFor(socket, false)) throw std::runtime_error("dbus-daemon did not start");
}

SessionBus::~SessionBus() {
  // The clients go before the daemon they are connected to, and all of them before env_, which as
  // the last member would otherwise be destroyed first.
  notifications_.reset();
  monitor_.reset();
  daemon_.reset();
}

void SessionBus::Restart(int awayMs) {
  notifications_.reset();
  monitor_.reset();
  daemon_.reset();
  // A socket file left by the old daemon would satisfy StartDaemon's wait before the new one
  // listens.
  std::remove((folder_ + "/bus").c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(awayMs));
  StartDaemon();
}

std::string SessionBus::address() const { return "unix:path=" + folder_ + "/bus"; }

void SessionBus::ServeNotifications() {
  const std::string ready = folder_ + "/notifications-ready";
  // exec puts the service in the shell's place, so notifications_ holds the service itself and not
  // a shell around it.
  notifications_ = std::make_unique<Program>(
      "/bin/sh",
      std::vector<std::string>{"-c", std::string("exec ") + TREVANI_NOTIFICATION_SERVICE + " " +
                                         folder_ + "/notifications > " + ready},
      folder_ + "/notification-service.log");
  if (!WaitFor(ready, true)) throw std::runtime_error("the notification service did not start");
}

std::vector<std::string> SessionBus::Notifications(std::size_t count, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<std::string> bodies;
    std::ifstream in(folder_ + "/notifications");
    // Each look reads the whole file again. The body is what follows the first '|'; a line without
    // one is kept whole, since npos + 1 is 0.
    std::string line;
    while (std::getline(in, line)) bodies.push_back(line.substr(line.find('|') + 1));
    if (bodies.size() >= count || std::chrono::steady_clock::now() >= end) return bodies;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool SessionBus::Call(const std::string& method, const std::string& args) {
  // Capture hands back text, so the shell adds CALLED when gdbus exits with 0, and that word
  // stands for success.
  const std::string out = Capture(std::string(kCall) + "io.github.trevani.Trevani." + method + " " +
                                  args + " 2>&1 && echo CALLED");
  return out.find("CALLED") != std::string::npos;
}

std::string SessionBus::State() {
  const std::string out = Capture(std::string(kCall) +
                                  "org.freedesktop.DBus.Properties.Get io.github.trevani.Trevani "
                                  "State 2>/dev/null");
  // (<'paused'>,)
  const auto begin = out.find("<'");
  const auto end = out.find("'>");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
  // In the reply above, begin is 1 and end is 9, so 6 characters from index 3 are taken: paused.
  return out.substr(begin + 2, end - begin - 2);
}

std::string AwaitValue(const std::function<std::string()>& read, const std::string& expected,
                       int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Reads once before looking at the clock, so a time-out of 0 still gives a current value. On a
  // time-out the caller gets the differing value, to show in its failure message.
  std::string seen = read();
  while (seen != expected && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen = read();
  }
  return seen;
}

std::string SessionBus::AwaitState(const std::string& expected, int timeoutMs) {
  return AwaitValue([this] { return State(); }, expected, timeoutMs);
}

void SessionBus::WatchStates() {
  const std::string log = folder_ + "/signals";
  // dbus-monitor flushes after each message; it first prints its own NameAcquired.
  monitor_ = std::make_unique<Program>(
      "/bin/sh",
      std::vector<std::string>{
          "-c",
          "exec dbus-monitor --session "
          "\"type='signal',interface='org.freedesktop.DBus.Properties',path='/io/github/"
          "trevani/Trevani'\" > " +
              log},
      folder_ + "/dbus-monitor.log");
  if (!WaitFor(log, true)) throw std::runtime_error("dbus-monitor did not start");
}

std::vector<std::string> SessionBus::SignalledStates() {
  std::vector<std::string> states;
  std::ifstream in(folder_ + "/signals");
  std::string line;
  // dbus-monitor prints a property's name on one line and its value on the next, so the flag lasts
  // for a single line: string "State" followed by variant string "paused" records paused, while
  // variants of other properties are passed over.
  bool afterState = false;
  while (std::getline(in, line)) {
    if (line.find("string \"State\"") != std::string::npos) {
      afterState = true;
      continue;
    }
    const auto variant = line.find("variant");
    if (afterState && variant != std::string::npos) {
      const auto open = line.find('"', variant);
      const auto close = line.rfind('"');
      // A variant without a quoted string is skipped. Repeated states are kept, in the order in
      // which they were signalled.
      if (open != std::string::npos && close > open)
        states.push_back(line.substr(open + 1, close - open - 1));
    }
    afterState = false;
  }
  return states;
}

}  // namespace e2e
