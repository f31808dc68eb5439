// One program per session on Linux: the session bus name io.github.trevani.Trevani, and the
// toolkit's lock file in the home folder for a session without a bus (or a program started
// without one). Every call on the bus has a limit: a bus that accepts and never answers counts
// as no bus.
//
// The object is registered while no context of our own is pushed, so GDBus calls its method
// and property callbacks from the default main context, which is the toolkit's GUI loop.
#include <gio/gio.h>
#include <stdlib.h>
#include <wx/defs.h>  // before snglinst.h, which tests wxUSE_SNGLINST_CHECKER
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "platform/linux/session_screen_saver.h"
#include "platform/session_instance.h"
#include "platform/trace.h"

namespace platform {
namespace {

constexpr char kName[] = "io.github.trevani.Trevani";
constexpr char kPath[] = "/io/github/trevani/Trevani";
constexpr char kInterface[] = "io.github.trevani.Trevani";
constexpr int kConnectMs = 1500;
constexpr int kCallMs = 2000;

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

enum class Call { Taken, NoOwner, Failed };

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
  detail = Take(error);
  return noOwner ? Call::NoOwner : Call::Failed;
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
    if (GDBusConnection* connection = Unregister())
      g_object_unref(connection);  // the bus drops our name with the connection
  }

  void HoldLock(std::unique_ptr<wxSingleInstanceChecker> lock) { lock_ = std::move(lock); }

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

  void SetReceiver(RemoteReceiver* receiver) override { receiver_ = receiver; }

  void StateChanged() override {
    if (!connection_) return;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "State", g_variant_new_string(State().c_str()));
    GError* error = nullptr;
    if (!g_dbus_connection_emit_signal(
            connection_, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            g_variant_new("(sa{sv}as)", kInterface, &changed, nullptr), &error))
      Trace("cannot tell the bus of the new state: %s", Take(error).c_str());
  }

 private:
  std::string State() const { return receiver_ ? receiver_->State() : "idle"; }

  static void MethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* name, GVariant* parameters, GDBusMethodInvocation* invocation,
                         gpointer data) {
    auto* self = static_cast<BusInstance*>(data);
    for (const Method& method : kMethods) {
      if (g_strcmp0(name, method.name) != 0) continue;
      RemoteCommand command{method.what, 0};
      if (method.takesGlove) g_variant_get(parameters, "(i)", &command.gloveId);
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
                               const gchar*, GError**, gpointer data) {
    return g_variant_new_string(static_cast<BusInstance*>(data)->State().c_str());
  }

  std::unique_ptr<wxSingleInstanceChecker> lock_;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  RemoteReceiver* receiver_ = nullptr;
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

  auto instance = std::make_unique<BusInstance>();
  if (connection && !wantsToRun) {
    const Call call = CallRunning(connection, command, detail);
    g_object_unref(connection);
    if (call == Call::Taken) return Claimed(SessionClaim::Handed);
    if (call == Call::Failed)
      return Claimed(SessionClaim::Refused, "the running trevani does not answer: " + detail);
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
        g_object_unref(connection);
        if (call == Call::Taken) return Claimed(SessionClaim::Handed);
        return Claimed(SessionClaim::Refused, "the running trevani does not answer: " + detail);
      }
      if (answer != 1) {
        Trace("cannot own %s on the session bus: %s", kName, detail.c_str());
        g_object_unref(instance->Unregister());
      }
    }
  }

  auto lock = std::make_unique<wxSingleInstanceChecker>();
  if (!lock->Create(".trevani-" + wxGetUserId() + ".lock")) {
    // A home folder that takes no lock file must not keep the program from running.
    Trace("no lock file in the home folder");
    lock.reset();
  } else if (lock->IsAnotherRunning()) {
    return Claimed(SessionClaim::Refused,
                   "another trevani runs in this session, and it cannot be reached over the "
                   "session bus");
  }
  if (!wantsToRun) return Claimed(SessionClaim::NoneRunning);

  instance->HoldLock(std::move(lock));
  SessionClaim claim;
  claim.outcome = SessionClaim::First;
  claim.instance = std::move(instance);
  return claim;
}

}  // namespace platform
