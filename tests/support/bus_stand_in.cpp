/*
 * Turns the calling process into a D-Bus service: it connects to the session bus, registers an
 * object, asks for the name and then stays in a GLib main loop. The two name callbacks drive the
 * rest, one announcing readiness on standard output, the other ending the loop so that the
 * function can return.
 */
#include "tests/support/bus_stand_in.h"

#include <cstdio>

namespace testing_support {
namespace {

void OnNameAcquired(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  // Standard output is normally fully buffered on a pipe, so without the flush a waiting parent
  // would not see the line while the loop runs.
  std::fflush(stdout);
}

void OnNameLost(GDBusConnection*, const gchar*, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int ServeOnSessionBus(const char* busName, const char* objectPath, const char* interfaceXml,
                      GDBusInterfaceMethodCallFunc onCall, GDBusInterfaceGetPropertyFunc onGet) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interfaceXml, nullptr);
  static GDBusInterfaceVTable vtable = {};
  vtable.method_call = onCall;
  vtable.get_property = onGet;
  // The object is registered before the name is requested, so a client that waits for the name
  // finds the object in place.
  g_dbus_connection_register_object(connection, objectPath, node->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(connection, busName, G_BUS_NAME_OWNER_FLAGS_NONE, OnNameAcquired,
                               OnNameLost, loop, nullptr);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace testing_support
