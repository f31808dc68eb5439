// One program per session on Linux: the session bus name io.github.trevani.Trevani decides
// when there is a bus; a kernel lock on a file in the home folder (see SessionLock) keeps a
// session without a bus to one program, and lets the bus's program see one that runs without
// it. Every call on the bus has a limit: a bus that accepts and never answers counts as no bus.
//
// The object is registered while no context of our own is pushed, so GDBus calls its method
// and property callbacks from the default main context, which is the toolkit's GUI loop. The
// running program looks at its connection once a second: when the bus has gone it goes on
// without it, and puts itself on the bus again once one answers.
#include <gio/gio.h>
#include <stdlib.h>
#include <wx/utils.h>

#include <memory>

#include "platform/linux/session_bus.h"
#include "platform/linux/session_lock.h"
#include "platform/linux/session_screen_saver.h"
#include "platform/notifications.h"
#include "platform/session_instance.h"
#include "platform/trace.h"

namespace platform {
namespace {

constexpr char kName[] = "io.github.trevani.Trevani";
constexpr char kPath[] = "/io/github/trevani/Trevani";
constexpr char kInterface[] = "io.github.trevani.Trevani";
constexpr int kConnectMs = 1500;
constexpr int kCallMs = 2000;
constexpr char kRefused[] = "io.github.trevani.Trevani.Error.Refused";
// How often the running program looks at its bus, and tries again to reach one that has gone.
constexpr guint kWatchSeconds = 1;
constexpr guint kRetrySeconds = 2;

// The session bus answered us, at the start or since: a notification may be asked for.
bool busAnswers = false;

const char kIntrospection[] =
    "<node>"
    " <interface name='io.github.trevani.Trevani'>"
    "  <method name='Raise'/>"
    "  <method name='Start'><arg type='i' name='glove' direction='in'/></method>"
    "  <method name='Select'><arg type='i' name='glove' direction='in'/></method>"
    "  <method name='Stop'/>"
    "  <method name='Pause'/>"
    "  <method name='Resume'/>"
    "  <method name='Toggle'/>"
    "  <property name='State' type='s' access='read'/>"
    "  <property name='Scrolling' type='b' access='read'/>"
    "  <property name='DragHeld' type='b' access='read'/>"
    " </interface>"
    "</node>";

struct Method {
  Remote what;
  const char* name;
  bool takesGlove;
};
const Method kMethods[] = {
    {Remote::Raise, "Raise", false},   {Remote::Start, "Start", true},
    {Remote::Select, "Select", true},  {Remote::Stop, "Stop", false},
    {Remote::Pause, "Pause", false},   {Remote::Resume, "Resume", false},
    {Remote::Toggle, "Toggle", false},
};

const Method& MethodOf(Remote what) {
  for (const Method& m : kMethods)
    if (m.what == what) return m;
  return kMethods[0];
}

std::string Take(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// The answer of an asynchronous connect, which may come after we have stopped waiting for it.
struct PendingConnect {
  GDBusConnection* connection = nullptr;
  GError* error = nullptr;
  bool done = false;
  bool abandoned = false;
};

void Connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingConnect*>(data);
  pending->connection = g_dbus_connection_new_for_address_finish(result, &pending->error);
  pending->done = true;
  if (pending->abandoned) {
    if (pending->connection) g_object_unref(pending->connection);
    if (pending->error) g_error_free(pending->error);
    delete pending;
  }
}

gboolean TimedOut(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

// A connection of our own to the session bus, its handshake included, within kConnectMs; null
// when there is no bus or it does not answer in time.
GDBusConnection* ConnectBounded(std::string& error) {
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    error = "no session bus";
    return nullptr;
  }
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  auto* pending = new PendingConnect;
  GCancellable* cancel = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancel, &Connected, pending);
  bool late = false;
  GSource* timer = g_timeout_source_new(kConnectMs);
  g_source_set_callback(timer, &TimedOut, &late, nullptr);
  g_source_attach(timer, context);
  while (!pending->done && !late) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);

  GDBusConnection* connection = nullptr;
  if (pending->done) {
    connection = pending->connection;
    if (!connection) error = Take(pending->error);
    delete pending;
  } else {
    // The handshake's own call may go on in GLib's thread; its answer is dropped when it comes.
    g_cancellable_cancel(cancel);
    pending->abandoned = true;
    error = "the session bus does not answer";
  }
  g_object_unref(cancel);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return connection;
}

enum class Call { Taken, NoOwner, Refused, Failed };

Call CallRunning(GDBusConnection* connection, const RemoteCommand& command, std::string& detail) {
  const Method& method = MethodOf(command.what);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kName, kPath, kInterface, method.name,
      method.takesGlove ? g_variant_new("(i)", command.gloveId) : nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallMs, nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    return Call::Taken;
  }
  const bool noOwner = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                       g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
  gchar* remote = g_dbus_error_get_remote_error(error);
  const bool refused = g_strcmp0(remote, kRefused) == 0;
  g_free(remote);
  if (refused) g_dbus_error_strip_remote_error(error);
  detail = Take(error);
  if (refused) return Call::Refused;
  return noOwner ? Call::NoOwner : Call::Failed;
}

// A desktop notification straight over the bus, for a program that has no window of its own to
// show one from (a command handed on, which ends at once); within kCallMs, its outcome unread.
void NotifyOverBus(GDBusConnection* connection, const std::string& text) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", "trevani", 0u, "", "Trevani", text.c_str(), &actions, &hints,
                    -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, &error);
  if (reply)
    g_variant_unref(reply);
  else
    Trace("no notification: %s", Take(error).c_str());
}

// Ends a command that the running program did not take, after telling the user where they can
// see it: at login nobody reads standard error.
SessionClaim NotTaken(GDBusConnection* connection, Call call, const std::string& detail) {
  if (call == Call::Refused) return Claimed(SessionClaim::Refused, detail);
  const std::string why = "the running trevani does not answer: " + detail;
  NotifyOverBus(connection, "The running Trevani does not answer");
  return Claimed(SessionClaim::Refused, why);
}

// The bus's answer to RequestName: 1 owner, 3 another owns it; 0 when the call failed.
guint32 RequestName(GDBusConnection* connection, std::string& detail) {
  constexpr guint32 kDoNotQueue = 4;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", kName, kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, &error);
  if (!reply) {
    detail = Take(error);
    return 0;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  return answer;
}

class BusInstance : public SessionInstance {
 public:
  ~BusInstance() override {
    *alive_ = false;
    if (watch_) g_source_remove(watch_);
    if (retry_) g_source_remove(retry_);
    if (connecting_) {
      g_cancellable_cancel(connecting_);
      g_object_unref(connecting_);
    }
    if (GDBusConnection* connection = Unregister())
      g_object_unref(connection);  // the bus drops our name with the connection
  }

  void HoldLock(std::unique_ptr<SessionLock> lock) { lock_ = std::move(lock); }

  // Takes the object off the bus; returns the connection, which is then the caller's.
  GDBusConnection* Unregister() {
    GDBusConnection* connection = connection_;
    if (connection && registration_) g_dbus_connection_unregister_object(connection, registration_);
    connection_ = nullptr;
    registration_ = 0;
    return connection;
  }

  // Puts the object on the bus; false when that fails.
  bool Register(GDBusConnection* connection, std::string& detail) {
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (!node) {
      detail = Take(error);
      return false;
    }
    static const GDBusInterfaceVTable vtable = {
        &BusInstance::MethodCall, &BusInstance::GetProperty, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection, kPath, node->interfaces[0],
                                                      &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (!registration_) {
      detail = Take(error);
      return false;
    }
    connection_ = connection;
    return true;
  }

  // From now on the connection is looked at once a second, and the bus's name is taken back
  // after the bus has gone and come back.
  void Watch() {
    if (!watch_) watch_ = g_timeout_add_seconds(kWatchSeconds, &BusInstance::Look, this);
  }

  void SetReceiver(RemoteReceiver* receiver) override { receiver_ = receiver; }

  void StateChanged() override {
    if (!connection_ || !owner_) return;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "State", g_variant_new_string(State().c_str()));
    g_variant_builder_add(&changed, "{sv}", "Scrolling", g_variant_new_boolean(Scrolling()));
    g_variant_builder_add(&changed, "{sv}", "DragHeld", g_variant_new_boolean(DragHeld()));
    GError* error = nullptr;
    if (!g_dbus_connection_emit_signal(
            connection_, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            g_variant_new("(sa{sv}as)", kInterface, &changed, nullptr), &error))
      Trace("cannot tell the bus of the new state: %s", Take(error).c_str());
  }

  // The name is ours on the bus of connection_.
  void Owned() { owner_ = true; }

 private:
  std::string State() const { return receiver_ ? receiver_->State() : "idle"; }
  bool Scrolling() const { return receiver_ && receiver_->Scrolling(); }
  bool DragHeld() const { return receiver_ && receiver_->DragHeld(); }

  static gboolean Look(gpointer data) {
    auto* self = static_cast<BusInstance*>(data);
    if (self->connection_ && g_dbus_connection_is_closed(self->connection_)) {
      Trace("the session bus has gone; the program goes on without it and looks for it again");
      g_object_unref(self->Unregister());
      self->owner_ = false;
      busAnswers = false;
    }
    if (!self->connection_ && !self->connectPending_ && !self->retry_)
      self->retry_ = g_timeout_add_seconds(kRetrySeconds, &BusInstance::Retry, self);
    return G_SOURCE_CONTINUE;
  }

  static gboolean Retry(gpointer data) {
    auto* self = static_cast<BusInstance*>(data);
    self->retry_ = 0;
    std::weak_ptr<bool> alive = self->alive_;
    self->connectPending_ = true;
    GCancellable* connecting =
        ConnectSessionBus(kBusConnectLimitMs, [self, alive](BusConnectResult r) {
          if (alive.expired() || !*alive.lock()) {
            if (r.connection) g_object_unref(r.connection);
            return;
          }
          self->connectPending_ = false;
          self->Reconnected(r);
        });
    // Without a bus to try (no address) the connect has ended already.
    if (self->connectPending_)
      self->connecting_ = connecting;
    else
      g_object_unref(connecting);
    return G_SOURCE_REMOVE;
  }

  void Reconnected(BusConnectResult& result) {
    if (connecting_) {
      g_object_unref(connecting_);
      connecting_ = nullptr;
    }
    if (!result.connection) return;  // Look tries again
    std::string detail;
    if (!Register(result.connection, detail)) {
      Trace("cannot put the program on the session bus again: %s", detail.c_str());
      g_object_unref(result.connection);
      return;
    }
    // Asked without waiting: the GUI loop goes on while the bus answers.
    struct Asking {
      BusInstance* self;
      std::weak_ptr<bool> alive;
      GDBusConnection* connection;
    };
    auto* asking = new Asking{this, alive_, result.connection};
    g_dbus_connection_call(
        result.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kName, 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
          std::unique_ptr<Asking> asking(static_cast<Asking*>(data));
          GError* error = nullptr;
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
          guint32 answer = 0;
          if (reply) {
            g_variant_get(reply, "(u)", &answer);
            g_variant_unref(reply);
          }
          const std::string why = reply ? "another program has it" : Take(error);
          if (asking->alive.expired() || !*asking->alive.lock()) return;
          BusInstance* self = asking->self;
          if (self->connection_ != asking->connection) return;  // gone again meanwhile
          if (answer == 1) {
            Trace("back on the session bus as %s", kName);
            self->owner_ = true;
            busAnswers = true;
            self->StateChanged();
            return;
          }
          Trace("cannot own %s on the new session bus (%s); trying again", kName, why.c_str());
          g_object_unref(self->Unregister());
        },
        asking);
  }

  static void MethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* name, GVariant* parameters, GDBusMethodInvocation* invocation,
                         gpointer data) {
    auto* self = static_cast<BusInstance*>(data);
    for (const Method& method : kMethods) {
      if (g_strcmp0(name, method.name) != 0) continue;
      RemoteCommand command{method.what, 0};
      if (method.takesGlove) g_variant_get(parameters, "(i)", &command.gloveId);
      // A command that cannot be carried out is refused to the caller, who can say so: nothing
      // another program asks for opens a box here.
      const std::string refusal = self->receiver_ ? self->receiver_->Refusal(command) : "";
      if (!refusal.empty()) {
        Trace("command %s from the session bus refused: %s", method.name, refusal.c_str());
        g_dbus_method_invocation_return_dbus_error(invocation, kRefused, refusal.c_str());
        return;
      }
      // The caller is answered first: what the command does may take a while (a Stop waits
      // for the worker's stop sequence), and the caller only hands it over.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      Trace("command %s from the session bus", method.name);
      if (self->receiver_) self->receiver_->Carry(command);
      return;
    }
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", name);
  }

  static GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* name, GError**, gpointer data) {
    const auto* self = static_cast<BusInstance*>(data);
    if (g_strcmp0(name, "Scrolling") == 0) return g_variant_new_boolean(self->Scrolling());
    if (g_strcmp0(name, "DragHeld") == 0) return g_variant_new_boolean(self->DragHeld());
    return g_variant_new_string(self->State().c_str());
  }

  std::unique_ptr<SessionLock> lock_;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  bool owner_ = false;
  RemoteReceiver* receiver_ = nullptr;
  guint watch_ = 0;
  guint retry_ = 0;
  GCancellable* connecting_ = nullptr;  // of the connect under way
  bool connectPending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The connection that PrepareSession made, for ClaimSession.
struct Prepared {
  bool tried = false;
  GDBusConnection* connection = nullptr;
  std::string error;
};
Prepared& prepared() {
  static Prepared p;
  return p;
}

GDBusConnection* SessionConnection(std::string& error) {
  Prepared& p = prepared();
  if (!p.tried) return ConnectBounded(error);
  p.tried = false;
  error = p.error;
  GDBusConnection* connection = p.connection;
  p.connection = nullptr;
  return connection;
}

}  // namespace

void PrepareSession() {
  Prepared& p = prepared();
  p.tried = true;
  p.connection = ConnectBounded(p.error);
  // GTK's accessibility bridge asks the session bus for its own bus as GTK starts, and waits
  // for the answer without a limit (or, with no bus at all, has one started through X11). With
  // no bus that answers it could not work anyway: it is kept off, and the window comes up.
  if (!p.connection) setenv("NO_AT_BRIDGE", "1", 1);
}

SessionClaim ClaimSession(const RemoteCommand& command) {
  const bool wantsToRun = command.what == Remote::Raise || command.what == Remote::Start ||
                          command.what == Remote::Select;
  std::string detail;
  GDBusConnection* connection = SessionConnection(detail);
  if (!connection)
    Trace("session bus: %s; one program per session by the lock file", detail.c_str());
  busAnswers = connection != nullptr;

  auto instance = std::make_unique<BusInstance>();
  bool owner = false;
  if (connection && !wantsToRun) {
    const Call call = CallRunning(connection, command, detail);
    if (call != Call::Taken && call != Call::NoOwner) {
      SessionClaim claim = NotTaken(connection, call, detail);
      g_object_unref(connection);
      return claim;
    }
    g_object_unref(connection);
    if (call == Call::Taken) return Claimed(SessionClaim::Handed);
    // No owner on the bus: perhaps one runs without it, which the lock below tells.
  } else if (connection) {
    // The object goes on the bus before the name, so that a program that finds the name finds
    // the methods too.
    if (!instance->Register(connection, detail)) {
      Trace("cannot put the program on the session bus: %s", detail.c_str());
      g_object_unref(connection);
    } else {
      const guint32 answer = RequestName(connection, detail);
      if (answer == 3) {
        connection = instance->Unregister();
        const Call call = CallRunning(connection, command, detail);
        SessionClaim claim = call == Call::Taken ? Claimed(SessionClaim::Handed)
                                                 : NotTaken(connection, call, detail);
        g_object_unref(connection);
        return claim;
      }
      owner = answer == 1;
      if (!owner) {
        Trace("cannot own %s on the session bus: %s", kName, detail.c_str());
        g_object_unref(instance->Unregister());
      }
    }
  }

  // Held by the kernel for as long as the process lives: a crash or a power cut leaves nothing
  // that keeps a later start from running.
  auto lock = std::make_unique<SessionLock>(".trevani-" + wxGetUserId().ToStdString() + ".lock");
  if (lock->state() == SessionLock::State::HeldElsewhere) {
    return Claimed(SessionClaim::Refused,
                   "another trevani runs in this session, and it cannot be reached over the "
                   "session bus");
  }
  if (!wantsToRun) return Claimed(SessionClaim::NoneRunning);

  if (lock->state() != SessionLock::State::Held) lock.reset();
  instance->HoldLock(std::move(lock));
  if (owner) instance->Owned();
  // Only a program that was on a bus looks for it again once it has gone.
  if (owner) instance->Watch();
  SessionClaim claim;
  claim.outcome = SessionClaim::First;
  claim.instance = std::move(instance);
  return claim;
}

bool SharedBusUsable() {
  if (!busAnswers) return false;
  // GLib's shared connection to the session bus by default ends the program when the bus goes
  // away: this program outlives its bus.
  static GDBusConnection* shared = nullptr;
  if (shared && g_dbus_connection_is_closed(shared)) {
    g_object_unref(shared);
    shared = nullptr;
  }
  if (!shared) {
    GError* error = nullptr;
    shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!shared) {
      Trace("no shared connection to the session bus: %s", Take(error).c_str());
      return false;
    }
    g_dbus_connection_set_exit_on_close(shared, FALSE);
  }
  return !g_dbus_connection_is_closed(shared);
}

// The toolkit's notifications go over GLib's shared connection.
bool CanNotify() { return SharedBusUsable(); }

}  // namespace platform
