// Holding off the screen saver without X: org.freedesktop.ScreenSaver on the session bus (which
// GNOME and KDE honour), through GLib's GDBus.
#pragma once

#include <memory>
#include <thread>

#include "platform/linux/session_bus.h"

namespace platform {

// The saver switch as one inhibit held at a time: "off" takes it when none is held, "on" gives
// it back. Without a session bus, or when the service does not answer, nothing happens and
// nothing is printed. The inhibit also ends when the connection does (the object is destroyed
// or the program ends), as the service drops what a client that left had asked for.
//
// The bus is never waited on: SetActive only hands the switch to a thread of the object's own,
// which does the bus work on a GLib main context of its own (neither the program's default one
// nor the shared bus connection). Its connect gives up after kBusConnectLimitMs, and an inhibit
// whose answer comes after kInhibitLimitMs is given back as soon as it comes. The destructor
// gives back a held inhibit and waits for that at most kReleaseLimitMs; a thread still tied up
// in the bus by then is left to end on its own.
//
// Threading: SetActive and the destructor are called by one thread at a time.
class SessionScreenSaver {
 public:
  static constexpr int kInhibitLimitMs = 500;
  static constexpr int kReleaseLimitMs = 500;

  // Starts the bus thread, so that the first press does not wait for it; the bus is reached
  // only at the first press.
  SessionScreenSaver();
  ~SessionScreenSaver();
  SessionScreenSaver(const SessionScreenSaver&) = delete;
  SessionScreenSaver& operator=(const SessionScreenSaver&) = delete;

  void SetActive(bool active);

 private:
  class Bus;  // the bus side, shared with its thread, which may outlive the object

  std::shared_ptr<Bus> bus_;
  std::thread thread_;
};

}  // namespace platform
