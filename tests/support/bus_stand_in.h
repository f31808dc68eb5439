// What the stand-ins for the desktop's services share: one interface served on the session bus
// of DBUS_SESSION_BUS_ADDRESS under a well-known name, "ready" printed once the name is owned.
#pragma once

#include <gio/gio.h>

namespace testing_support {

// Serves the one interface of `interfaceXml` at `objectPath`, its calls to `onCall` and its
// properties to `onGet` (where it has any), and owns `busName`; returns the exit status: 0 once
// the name is lost, 1 with no session bus.
int ServeOnSessionBus(const char* busName, const char* objectPath, const char* interfaceXml,
                      GDBusInterfaceMethodCallFunc onCall,
                      GDBusInterfaceGetPropertyFunc onGet = nullptr);

}  // namespace testing_support
