// Holding off the screen saver without X: org.freedesktop.ScreenSaver on the session bus (which
// GNOME and KDE honour), through GLib's GDBus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace platform {

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket
// $XDG_RUNTIME_DIR/bus when it exists; empty when there is no bus. Never starts one.
std::string SessionBusAddress();

// The saver switch as one inhibit held at a time: "off" takes it when none is held, "on" gives
// it back. Without a session bus, or when the service does not answer, nothing happens and
// nothing is printed. The inhibit also ends when the connection does (the object is destroyed
// or the program ends), as the service drops what a client that left had asked for.
//
// Threading: used by one thread at a time. Each call waits for the service's answer, at most
// half a second.
class SessionScreenSaver {
 public:
  SessionScreenSaver() = default;
  ~SessionScreenSaver();
  SessionScreenSaver(const SessionScreenSaver&) = delete;
  SessionScreenSaver& operator=(const SessionScreenSaver&) = delete;

  void SetActive(bool active);

 private:
  GDBusConnection* Connection();

  GDBusConnection* connection_ = nullptr;
  bool connectTried_ = false;
  std::optional<std::uint32_t> cookie_;
};

// Opens a connection of its own to the session bus; null (and `error` set) when there is none.
GDBusConnection* ConnectSessionBus(std::string& error);

}  // namespace platform
