#include "platform/linux/session_screen_saver.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/linux/desktop_backend.h"
#include "platform/trace.h"

namespace platform {

namespace {

constexpr char kService[] = "org.freedesktop.ScreenSaver";
constexpr char kPath[] = "/org/freedesktop/ScreenSaver";
constexpr char kInterface[] = "org.freedesktop.ScreenSaver";
// A service that hangs must not hold up the run for long.
constexpr int kCallTimeoutMs = 500;

std::string Take(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  // The well-known place of the user's bus under systemd. GLib's own lookup would fall back to
  // starting a bus through X11 ("autolaunch"), which a program should not do behind the user.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info;
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string result = std::string("unix:path=") + escaped;
  g_free(escaped);
  return result;
}

GDBusConnection* ConnectSessionBus(std::string& error) {
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    error = "no session bus";
    return nullptr;
  }
  GError* failure = nullptr;
  // A connection of our own: the shared one of g_bus_get ends the program when the bus goes.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &failure);
  if (!connection) error = Take(failure);
  return connection;
}

SessionScreenSaver::~SessionScreenSaver() {
  if (connection_) {
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
}

GDBusConnection* SessionScreenSaver::Connection() {
  if (!connectTried_) {
    connectTried_ = true;
    std::string error;
    connection_ = ConnectSessionBus(error);
    if (!connection_) Trace("desktop: screen saver not held off: %s", error.c_str());
  }
  return connection_;
}

void SessionScreenSaver::SetActive(bool active) {
  if (active == !cookie_) return;  // "on" with none held, or "off" with one held
  GDBusConnection* connection = Connection();
  if (!connection) return;
  GError* error = nullptr;
  if (!active) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection, kService, kPath, kInterface, "Inhibit",
        g_variant_new("(ss)", "Trevani", "A glove button is held"), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
      Trace("desktop: screen saver inhibit failed: %s", Take(error).c_str());
      return;
    }
    guint32 cookie = 0;
    g_variant_get(reply, "(u)", &cookie);
    g_variant_unref(reply);
    cookie_ = cookie;
    Trace("desktop: screen saver off (inhibit %u)", cookie);
    return;
  }
  const guint32 cookie = *cookie_;
  cookie_.reset();
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kService, kPath, kInterface, "UnInhibit", g_variant_new("(u)", cookie), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    Trace("desktop: screen saver uninhibit %u failed: %s", cookie, Take(error).c_str());
    return;
  }
  g_variant_unref(reply);
  Trace("desktop: screen saver on (uninhibit %u)", cookie);
}

ScreenSaverService ProbeScreenSaverService(std::string& detail) {
  GDBusConnection* connection = ConnectSessionBus(detail);
  if (!connection) return ScreenSaverService::NoBus;
  GError* error = nullptr;
  // Every D-Bus peer answers Ping; NO_AUTO_START asks the one that is there, as a run does.
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kService, kPath, "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
  ScreenSaverService result = ScreenSaverService::Answers;
  if (reply) {
    g_variant_unref(reply);
    detail.clear();
  } else {
    detail = Take(error);
    result = ScreenSaverService::NoAnswer;
  }
  g_object_unref(connection);
  return result;
}

}  // namespace platform
