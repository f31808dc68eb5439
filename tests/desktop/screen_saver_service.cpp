// A stand-in for the desktop's screen saver service: owns org.freedesktop.ScreenSaver on the
// session bus of DBUS_SESSION_BUS_ADDRESS, answers Inhibit with a new cookie each time and
// UnInhibit, and appends every call to the file named on its command line, one line each:
//   Inhibit <application>|<reason> <cookie>
//   UnInhibit <cookie>
//   Dropped <cookie>      (its client left the bus without giving it back, as services drop it)
// With a second argument, it answers each Inhibit that many milliseconds late: "Asked <cookie>"
// when the call comes, the Inhibit line when the answer goes out. Prints "ready" once it owns the
// name.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/bus_stand_in.h"

namespace {

const char kInterfaceXml[] =
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
    "</interface></node>";

FILE* record = nullptr;
guint32 nextCookie = 41;
guint answerAfterMs = 0;

struct Answer {
  GDBusMethodInvocation* invocation;
  std::string line;
  guint32 cookie;
};

// The inhibits not given back, by cookie, with the client that holds each.
std::map<guint32, std::string> live;

void Record(const std::string& line) {
  std::fprintf(record, "%s\n", line.c_str());
  std::fflush(record);
}

void OnClientGone(GDBusConnection*, const gchar* client, gpointer) {
  for (auto it = live.begin(); it != live.end();) {
    if (it->second != client) {
      ++it;
      continue;
    }
    Record("Dropped " + std::to_string(it->first));
    it = live.erase(it);
  }
}

gboolean SendAnswer(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  Record(answer->line);
  g_dbus_method_invocation_return_value(answer->invocation, g_variant_new("(u)", answer->cookie));
  delete answer;
  return G_SOURCE_REMOVE;
}

void OnCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer) {
  if (g_strcmp0(method, "Inhibit") == 0) {
    const gchar* application = nullptr;
    const gchar* reason = nullptr;
    g_variant_get(parameters, "(&s&s)", &application, &reason);
    const guint32 cookie = nextCookie++;
    // The inhibit counts from the call; a client that leaves loses it, answered or not.
    live[cookie] = sender;
    g_bus_watch_name_on_connection(connection, sender, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                   OnClientGone, nullptr, nullptr);
    auto* answer = new Answer{
        invocation,
        std::string("Inhibit ") + application + "|" + reason + " " + std::to_string(cookie),
        cookie};
    if (answerAfterMs == 0) {
      SendAnswer(answer);
    } else {
      Record("Asked " + std::to_string(cookie));
      g_timeout_add(answerAfterMs, SendAnswer, answer);
    }
    return;
  }
  guint32 cookie = 0;
  g_variant_get(parameters, "(u)", &cookie);
  live.erase(cookie);
  Record("UnInhibit " + std::to_string(cookie));
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s RECORD-FILE [ANSWER-AFTER-MS]\n", argv[0]);
    return 2;
  }
  if (argc == 3) answerAfterMs = static_cast<guint>(std::atoi(argv[2]));
  record = std::fopen(argv[1], "a");
  if (!record) return 1;
  return testing_support::ServeOnSessionBus("org.freedesktop.ScreenSaver",
                                            "/org/freedesktop/ScreenSaver", kInterfaceXml, OnCall);
}
