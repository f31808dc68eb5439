// The running program's State on the session bus: the owner of io.github.trevani.Trevani
// watched, its State read when it appears (with a limit) and followed through its
// PropertiesChanged signals. All of it on the default main context, the toolkit's loop.
#include <gio/gio.h>

#include <memory>

#include "platform/linux/session_bus.h"
#include "platform/run_watch.h"
#include "platform/trace.h"

namespace platform {
namespace {

constexpr char kName[] = "io.github.trevani.Trevani";
constexpr char kPath[] = "/io/github/trevani/Trevani";
constexpr char kInterface[] = "io.github.trevani.Trevani";
constexpr int kCallMs = 2000;

class BusRunWatch : public RunWatch {
 public:
  explicit BusRunWatch(RunStateChanged changed) : changed_(std::move(changed)) {
    // The connect may end after the watch has gone: it then hands back what it made.
    std::shared_ptr<bool> alive = alive_;
    // The callback holds its own share of the flag, so it can still read it after the object is
    // gone; `this` is touched only once the flag has read true.
    connecting_ = ConnectSessionBus(kBusConnectLimitMs, [this, alive](BusConnectResult result) {
      if (!*alive) {
        if (result.connection) g_object_unref(result.connection);
        return;
      }
      if (!result.connection) {
        Trace("run watch: %s", result.error.c_str());
        return;
      }
      Watch(result.connection);
    });
  }

  ~BusRunWatch() override {
    *alive_ = false;
    if (connecting_) {
      g_cancellable_cancel(connecting_);
      g_object_unref(connecting_);
    }
    // A Get still on its way then ends in OnState as cancelled, the branch that leaves `data`
    // alone.
    g_cancellable_cancel(calls_);
    g_object_unref(calls_);
    // Both ids stay 0 until Watch has run, and GLib never hands out 0 as an id.
    if (watch_) g_bus_unwatch_name(watch_);
    if (connection_) {
      if (signal_) g_dbus_connection_signal_unsubscribe(connection_, signal_);
      g_object_unref(connection_);
    }
  }

 private:
  // Takes over the reference that came with the connect result; the destructor gives it back. The
  // signal is subscribed before the name is watched, so a change sent while the first Get is under
  // way is not missed.
  void Watch(GDBusConnection* connection) {
    connection_ = connection;
    signal_ = g_dbus_connection_signal_subscribe(
        connection_, kName, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPath,
        kInterface, G_DBUS_SIGNAL_FLAGS_NONE, OnPropertiesChanged, this, nullptr);
    watch_ = g_bus_watch_name_on_connection(connection_, kName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            OnAppeared, OnVanished, this, nullptr);
  }

  // Reports only changes: after "a", "a" and then an empty text, `changed_` has run twice. As
  // `told_` starts empty, a program that is not running when the watch begins is not reported as
  // gone.
  void Tell(const std::string& state) {
    if (state == told_) return;
    told_ = state;
    Trace("run watch: the running program is %s", state.empty() ? "gone" : state.c_str());
    changed_(state);
  }

  static void OnAppeared(GDBusConnection* connection, const gchar*, const gchar*, gpointer data) {
    auto* self = static_cast<BusRunWatch*>(data);
    g_dbus_connection_call(connection, kName, kPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kInterface, "State"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, kCallMs, self->calls_, OnState, self);
  }

  static void OnState(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
      // Cancelled: the watch (and `data`) may be gone already.
      if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        Trace("run watch: State not read: %s", error->message);
      g_error_free(error);
      return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A State of another type is passed over. The text belongs to `value`, so the unrefs come
    // after Tell.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
      static_cast<BusRunWatch*>(data)->Tell(g_variant_get_string(value, nullptr));
    g_variant_unref(value);
    g_variant_unref(reply);
  }

  // GLib also calls this at the start when nobody owns the name; Tell then drops the empty state
  // as already told.
  static void OnVanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<BusRunWatch*>(data)->Tell(std::string());
  }

  static void OnPropertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar*, GVariant* parameters, gpointer data) {
    const gchar* interface = nullptr;
    GVariant* changed = nullptr;
    GVariant* invalidated = nullptr;
    // "&s" lends a pointer into `parameters` and needs no free, while the two "@" values are new
    // references that are released below.
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, &invalidated);
    const gchar* state = nullptr;
    // False when State is not among the changed properties or is no string; nothing is told then.
    // The text found lies inside `changed`, which must outlive the Tell.
    if (g_variant_lookup(changed, "State", "&s", &state))
      static_cast<BusRunWatch*>(data)->Tell(state);
    g_variant_unref(changed);
    g_variant_unref(invalidated);
  }

  RunStateChanged changed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  GCancellable* connecting_ = nullptr;
  // Made with the object, so the destructor can cancel it without a null check even if no
  // connection ever came.
  GCancellable* calls_ = g_cancellable_new();
  GDBusConnection* connection_ = nullptr;
  guint signal_ = 0;
  guint watch_ = 0;
  std::string told_;
};

}  // namespace

std::unique_ptr<RunWatch> WatchRuns(RunStateChanged changed) {
  return std::make_unique<BusRunWatch>(std::move(changed));
}

}  // namespace platform
