// A stand-in for the desktop's tray: owns org.kde.StatusNotifierWatcher on the session bus of
// DBUS_SESSION_BUS_ADDRESS, says that a tray (a host) is there, and appends each item that
// registers to the file named on its command line, one line each:
//   <the item's bus name> <what it registered: its object path or its bus name>
// Prints "ready" once it owns the name. With "--never-answer" after the file it records each
// item and leaves its call unanswered, as a tray that hangs.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bus_stand_in.h"

namespace {

const char kInterfaceXml[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "</interface></node>";

FILE* record = nullptr;
bool neverAnswer = false;
std::vector<std::string> items;

void OnCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer) {
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    std::fprintf(record, "%s %s\n", sender, service);
    std::fflush(record);
    items.push_back(std::string(sender) + service);
    if (neverAnswer) {
      g_object_ref(invocation);  // held, never returned
      return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher",
                                  "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", items.back().c_str()), nullptr);
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                GError**, gpointer) {
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const std::string& item : items) g_variant_builder_add(&list, "s", item.c_str());
  return g_variant_builder_end(&list);
}

}  // namespace

int main(int argc, char** argv) {
  neverAnswer = argc == 3 && std::string(argv[2]) == "--never-answer";
  record = argc == 2 || neverAnswer ? std::fopen(argv[1], "a") : nullptr;
  if (!record) {
    std::fprintf(stderr, "usage: %s RECORD-FILE (appended to) [--never-answer]\n", argv[0]);
    return 2;
  }
  return testing_support::ServeOnSessionBus("org.kde.StatusNotifierWatcher",
                                            "/StatusNotifierWatcher", kInterfaceXml, OnCall, OnGet);
}
