#include "platform/linux/session_bus.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "platform/linux/desktop_backend.h"

namespace platform {

namespace {

std::string Take(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

std::string Seconds(int ms) {
  const std::string whole = std::to_string(ms / 1000);
  return ms % 1000 == 0 ? whole + " s" : std::to_string(ms) + " ms";
}

// One connect under way: lives until its callback.
struct Connecting {
  std::function<void(BusConnectResult)> done;
  GCancellable* cancellable = g_cancellable_new();
  GSource* timer = nullptr;
  std::string address;
  int limitMs = 0;
  bool timedOut = false;

  ~Connecting() {
    if (timer) {
      g_source_destroy(timer);
      g_source_unref(timer);
    }
    g_object_unref(cancellable);
  }
};

gboolean OnConnectTimedOut(gpointer data) {
  auto* connecting = static_cast<Connecting*>(data);
  connecting->timedOut = true;
  g_cancellable_cancel(connecting->cancellable);
  return G_SOURCE_REMOVE;
}

void OnConnected(GObject*, GAsyncResult* async, gpointer data) {
  std::unique_ptr<Connecting> connecting(static_cast<Connecting*>(data));
  GError* error = nullptr;
  BusConnectResult result;
  result.connection = g_dbus_connection_new_for_address_finish(async, &error);
  if (!result.connection) {
    if (connecting->timedOut) {
      g_clear_error(&error);
      result.silent = true;
      result.error = "the session bus (" + connecting->address + ") took the connection and " +
                     "did not answer within " + Seconds(connecting->limitMs);
    } else {
      result.error = Take(error);
    }
  }
  connecting->done(std::move(result));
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

GCancellable* ConnectSessionBus(int limitMs, std::function<void(BusConnectResult)> done) {
  auto connecting = std::make_unique<Connecting>();
  GCancellable* cancellable = G_CANCELLABLE(g_object_ref(connecting->cancellable));
  connecting->address = SessionBusAddress();
  if (connecting->address.empty()) {
    BusConnectResult result;
    result.error = "no session bus";
    done(std::move(result));
    return cancellable;
  }
  connecting->done = std::move(done);
  connecting->limitMs = limitMs;
  // GLib connects without a time-out of its own: the greeting and the bus's Hello wait as long
  // as the bus says nothing. The timer cancels them, which wakes the connect's blocked reads.
  connecting->timer = g_timeout_source_new(static_cast<guint>(limitMs));
  g_source_set_callback(connecting->timer, OnConnectTimedOut, connecting.get(), nullptr);
  g_source_attach(connecting->timer, g_main_context_get_thread_default());
  Connecting* raw = connecting.release();
  g_dbus_connection_new_for_address(
      raw->address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, raw->cancellable, OnConnected, raw);
  return cancellable;
}

}  // namespace platform
