// A stand-in for the desktop's notification service: owns org.freedesktop.Notifications on the
// session bus of DBUS_SESSION_BUS_ADDRESS, answers as a notification daemon does, and appends the
// summary and body of every notification to the file named on its command line, one line each:
//   <summary>|<body>
// Prints "ready" once it owns the name.
#include <gio/gio.h>

#include <cstdio>

#include "tests/support/bus_stand_in.h"

namespace {

const char kInterfaceXml[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/></method>"
    "</interface></node>";

FILE* record = nullptr;
guint32 nextId = 1;

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "Notify") == 0) {
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    g_variant_get_child(parameters, 3, "&s", &summary);
    g_variant_get_child(parameters, 4, "&s", &body);
    std::fprintf(record, "%s|%s\n", summary, body);
    std::fflush(record);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", nextId++));
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar* none[] = {nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", none));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "stand-in", "tests", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RECORD-FILE\n", argv[0]);
    return 2;
  }
  record = std::fopen(argv[1], "a");
  if (!record) return 1;
  return testing_support::ServeOnSessionBus(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", kInterfaceXml, OnCall);
}
