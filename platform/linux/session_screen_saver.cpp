#include "platform/linux/session_screen_saver.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/desktop_backend.h"
#include "platform/trace.h"

namespace platform {

namespace {

constexpr char kService[] = "org.freedesktop.ScreenSaver";
constexpr char kPath[] = "/org/freedesktop/ScreenSaver";
constexpr char kInterface[] = "org.freedesktop.ScreenSaver";
// How long an inhibit is waited for in all: one answered later than its limit, up to then, is
// given back at once.
constexpr int kLateAnswerMs = 25000;
// What check waits for the service once the bus has answered.
constexpr int kProbeAnswerMs = 2000;

std::string TakeMessage(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

bool Cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// A timer on `context` that calls `fire` once, unless dropped first.
class Timer {
 public:
  Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { Drop(); }

  void Start(GMainContext* context, int ms, std::function<void()> fire) {
    Drop();
    fire_ = std::move(fire);
    source_ = g_timeout_source_new(static_cast<guint>(ms));
    g_source_set_callback(source_, OnFire, this, nullptr);
    g_source_attach(source_, context);
  }
  void Drop() {
    if (!source_) return;
    g_source_destroy(source_);
    g_source_unref(source_);
    source_ = nullptr;
  }

 private:
  static gboolean OnFire(gpointer data) {
    auto* timer = static_cast<Timer*>(data);
    std::function<void()> fire = std::move(timer->fire_);
    timer->Drop();
    fire();
    return G_SOURCE_REMOVE;
  }

  GSource* source_ = nullptr;
  std::function<void()> fire_;
};

// Runs `context` until `done` says so or `limitMs` have passed; whether `done` said so.
bool RunUntil(GMainContext* context, const std::function<bool()>& done, int limitMs) {
  bool expired = false;
  Timer limit;
  limit.Start(context, limitMs, [&expired] { expired = true; });
  while (!done() && !expired) g_main_context_iteration(context, TRUE);
  return done();
}

}  // namespace

// Everything here runs on the bus thread, but for Post and AwaitFinished. The callbacks of the
// bus calls hold a plain pointer to this object: the thread keeps it alive while it runs the
// context, and a context no longer run calls nothing.
class SessionScreenSaver::Bus {
 public:
  enum class Step { Inhibit, Release, Stop };

  Bus() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}
  ~Bus() {
    if (connecting_) g_object_unref(connecting_);
    g_object_unref(calls_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // The thread's body: the bus work until Stop, then the connection's end.
  void Run() {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    stopLimit_.Drop();
    inhibitLimit_.Drop();
    // Closing the connection also ends, at the service, an inhibit still unanswered.
    if (connection_) g_object_unref(connection_);
    connection_ = nullptr;
    g_main_context_pop_thread_default(context_);
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    finishedChanged_.notify_all();
  }

  // From the owner's thread: the steps are taken on the bus thread in the order posted.
  void Post(Step step) {
    g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, OnPosted, new Posted{this, step},
                               [](gpointer posted) { delete static_cast<Posted*>(posted); });
  }

  bool AwaitFinished(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finishedChanged_.wait_for(lock, std::chrono::milliseconds(ms),
                                     [this] { return finished_; });
  }

 private:
  enum class Link { NotTried, Connecting, Up, None };
  enum class Inhibit { None, Asked, Late, Held };

  struct Posted {
    Bus* bus;
    Step step;
  };
  struct GivingBack {
    Bus* bus;
    std::uint32_t cookie;
  };

  static gboolean OnPosted(gpointer data) {
    const auto* posted = static_cast<Posted*>(data);
    posted->bus->TakeStep(posted->step);
    return G_SOURCE_REMOVE;
  }

  void TakeStep(Step step) {
    switch (step) {
      case Step::Inhibit:
        if (!want_) gaveUp_ = false;  // a new press may try again
        want_ = true;
        break;
      case Step::Release:
        want_ = false;
        break;
      case Step::Stop:
        Stop();
        return;
    }
    Reconcile();
  }

  // Brings the service's side to what is wanted, one call at a time.
  void Reconcile() {
    if (stopping_) return;
    if (link_ == Link::NotTried && want_) Connect();
    if (link_ != Link::Up) return;
    if (want_ && inhibit_ == Inhibit::None && !gaveUp_) {
      AskInhibit();
    } else if (!want_ && inhibit_ == Inhibit::Held) {
      inhibit_ = Inhibit::None;
      GiveBack(cookie_);
    }
  }

  void Connect() {
    link_ = Link::Connecting;
    ++outstanding_;
    connecting_ = ConnectSessionBus(kBusConnectLimitMs,
                                    [this](BusConnectResult result) { OnConnected(result); });
  }

  void OnConnected(const BusConnectResult& result) {
    --outstanding_;
    if (result.connection) {
      connection_ = result.connection;
      link_ = Link::Up;
    } else {
      link_ = Link::None;
      if (!stopping_) Trace("desktop: screen saver not held off: %s", result.error.c_str());
    }
    Next();
  }

  void AskInhibit() {
    inhibit_ = Inhibit::Asked;
    ++outstanding_;
    g_dbus_connection_call(connection_, kService, kPath, kInterface, "Inhibit",
                           g_variant_new("(ss)", "Trevani", "A glove button is held"),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kLateAnswerMs,
                           calls_, OnInhibitAnswer, this);
    inhibitLimit_.Start(context_, kInhibitLimitMs, [this] {
      if (inhibit_ != Inhibit::Asked) return;
      inhibit_ = Inhibit::Late;
      gaveUp_ = true;
      Trace("desktop: screen saver inhibit not answered within %d ms; given back if it comes",
            kInhibitLimitMs);
    });
  }

  static void OnInhibitAnswer(GObject* source, GAsyncResult* result, gpointer data) {
    auto* bus = static_cast<Bus*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    --bus->outstanding_;
    bus->inhibitLimit_.Drop();
    const bool late = bus->inhibit_ == Inhibit::Late;
    bus->inhibit_ = Inhibit::None;
    if (!reply) {
      bus->gaveUp_ = true;  // no second try for this press
      if (Cancelled(error))
        g_error_free(error);
      else
        Trace("desktop: screen saver inhibit failed: %s", TakeMessage(error).c_str());
    } else {
      guint32 cookie = 0;
      g_variant_get(reply, "(u)", &cookie);
      g_variant_unref(reply);
      if (late || bus->stopping_) {
        Trace("desktop: screen saver inhibit %u answered late: given back", cookie);
        bus->GiveBack(cookie);
      } else {
        bus->inhibit_ = Inhibit::Held;
        bus->cookie_ = cookie;
        Trace("desktop: screen saver off (inhibit %u)", cookie);
      }
    }
    bus->Next();
  }

  // Not cancelled at the end: it must go out, and the end waits for it, within its time-out.
  void GiveBack(std::uint32_t cookie) {
    ++outstanding_;
    g_dbus_connection_call(connection_, kService, kPath, kInterface, "UnInhibit",
                           g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kReleaseLimitMs, nullptr, OnGivenBack, new GivingBack{this, cookie});
  }

  static void OnGivenBack(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<GivingBack> call(static_cast<GivingBack*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    --call->bus->outstanding_;
    if (reply) {
      g_variant_unref(reply);
      Trace("desktop: screen saver on (uninhibit %u)", call->cookie);
    } else {
      Trace("desktop: screen saver uninhibit %u failed: %s", call->cookie,
            TakeMessage(error).c_str());
    }
    call->bus->Next();
  }

  // After every answer: on to what is wanted now, or, at the end, done once nothing is left.
  void Next() {
    if (!stopping_) {
      Reconcile();
      return;
    }
    if (outstanding_ == 0) g_main_loop_quit(loop_);
  }

  void Stop() {
    stopping_ = true;
    want_ = false;
    if (inhibit_ == Inhibit::Held) {
      inhibit_ = Inhibit::None;
      GiveBack(cookie_);
    }
    g_cancellable_cancel(calls_);
    if (connecting_) g_cancellable_cancel(connecting_);
    inhibitLimit_.Drop();
    stopLimit_.Start(context_, kReleaseLimitMs, [this] {
      Trace("desktop: the session bus has not finished; the screen saver's connection is left");
      g_main_loop_quit(loop_);
    });
    Next();
  }

  GMainContext* context_;
  GMainLoop* loop_;
  GCancellable* calls_ = g_cancellable_new();  // the inhibits, cancelled at the end
  GCancellable* connecting_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  Link link_ = Link::NotTried;
  Inhibit inhibit_ = Inhibit::None;
  std::uint32_t cookie_ = 0;  // while Held
  bool want_ = false;
  bool gaveUp_ = false;  // this press's inhibit failed or came late
  bool stopping_ = false;
  int outstanding_ = 0;  // calls and connects whose callbacks are still to come
  Timer inhibitLimit_;
  Timer stopLimit_;

  std::mutex mutex_;
  std::condition_variable finishedChanged_;
  bool finished_ = false;
};

SessionScreenSaver::SessionScreenSaver()
    : bus_(std::make_shared<Bus>()), thread_([bus = bus_] { bus->Run(); }) {}

SessionScreenSaver::~SessionScreenSaver() {
  bus_->Post(Bus::Step::Stop);
  // The thread ends within the release limit; one tied up in GLib beyond that is left behind,
  // with its share of the bus object.
  if (bus_->AwaitFinished(kReleaseLimitMs + 250)) {
    thread_.join();
  } else {
    Trace("desktop: the screen saver's bus thread is left to end on its own");
    thread_.detach();
  }
}

void SessionScreenSaver::SetActive(bool active) {
  bus_->Post(active ? Bus::Step::Release : Bus::Step::Inhibit);
}

ScreenSaverService ProbeScreenSaverService(std::string& detail) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  auto connect = std::make_shared<std::optional<BusConnectResult>>();
  GCancellable* cancellable = ConnectSessionBus(
      kBusConnectLimitMs, [connect](BusConnectResult result) { *connect = std::move(result); });
  // The connect ends at its limit; a moment more for its cancelled reads to return.
  RunUntil(
      context, [&connect] { return connect->has_value(); }, kBusConnectLimitMs + 500);
  g_object_unref(cancellable);
  ScreenSaverService result = ScreenSaverService::Answers;
  if (!connect->has_value()) {
    detail = "the session bus (" + SessionBusAddress() + ") did not answer";
    result = ScreenSaverService::Silent;
  } else if (!(*connect)->connection) {
    detail = (*connect)->error;
    result = (*connect)->silent ? ScreenSaverService::Silent : ScreenSaverService::NoBus;
  } else {
    GDBusConnection* connection = (*connect)->connection;
    GError* error = nullptr;
    // Every D-Bus peer answers Ping; NO_AUTO_START asks the one that is there, as a run does.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, kService, kPath, "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kProbeAnswerMs, nullptr, &error);
    if (reply) {
      g_variant_unref(reply);
      detail.clear();
    } else {
      detail = TakeMessage(error);
      result = ScreenSaverService::NoAnswer;
    }
    g_object_unref(connection);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

}  // namespace platform
