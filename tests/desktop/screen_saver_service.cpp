// A stand-in for the desktop's screen saver service: owns org.freedesktop.ScreenSaver on the
// session bus of DBUS_SESSION_BUS_ADDRESS, answers Inhibit with a new cookie each time and
// UnInhibit, and appends every call to the file named on its command line, one line each:
//   Inhibit <application>|<reason> <cookie>
//   UnInhibit <cookie>
// Prints "ready" once it owns the name.
#include <gio/gio.h>

#include <cstdio>

namespace {

const char kInterfaceXml[] =
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
    "</interface></node>";

FILE* record = nullptr;
guint32 nextCookie = 41;

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "Inhibit") == 0) {
    const gchar* application = nullptr;
    const gchar* reason = nullptr;
    g_variant_get(parameters, "(&s&s)", &application, &reason);
    const guint32 cookie = nextCookie++;
    std::fprintf(record, "Inhibit %s|%s %u\n", application, reason, cookie);
    std::fflush(record);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    return;
  }
  guint32 cookie = 0;
  g_variant_get(parameters, "(u)", &cookie);
  std::fprintf(record, "UnInhibit %u\n", cookie);
  std::fflush(record);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void OnNameAcquired(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void OnNameLost(GDBusConnection*, const gchar*, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RECORD-FILE\n", argv[0]);
    return 2;
  }
  record = std::fopen(argv[1], "a");
  if (!record) return 1;
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
  g_dbus_connection_register_object(connection, "/org/freedesktop/ScreenSaver", node->interfaces[0],
                                    &vtable, nullptr, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(connection, "org.freedesktop.ScreenSaver",
                               G_BUS_NAME_OWNER_FLAGS_NONE, OnNameAcquired, OnNameLost, loop,
                               nullptr);
  g_main_loop_run(loop);
  return 0;
}
