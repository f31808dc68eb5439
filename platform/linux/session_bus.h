// The session bus: where it is, and a connection of our own to it that never waits long on a bus
// that accepted the connection and says nothing.
#pragma once

#include <functional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

namespace platform {

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket
// $XDG_RUNTIME_DIR/bus when it exists; empty when there is no bus. Never starts one.
std::string SessionBusAddress();

// How long a connect may take: a bus that has not greeted us by then counts as no bus.
constexpr int kBusConnectLimitMs = 2000;

struct BusConnectResult {
  GDBusConnection* connection = nullptr;  // the receiver's; null when there is none
  std::string error;                      // why there is none
  bool silent = false;  // the bus took the connection and did not answer within the limit
};

// Starts a connection of our own to the session bus (the shared one ends the program when the
// bus goes) on the calling thread's default main context, which the caller runs; `done` is
// called there once the connect has ended, also when it was cancelled. After `limitMs` the
// connect is cancelled and ends as `silent`. Returns a new reference to the connect's
// cancellable; `done` may have been called already.
GCancellable* ConnectSessionBus(int limitMs, std::function<void(BusConnectResult)> done);

// GLib's shared connection to the session bus, which the toolkit's notifications and the
// status icon's library use, made where the session bus has answered us (and never made to wait
// on one that did not), and kept from ending the program when the bus goes. False where there
// is none now.
bool SharedBusUsable();

}  // namespace platform
