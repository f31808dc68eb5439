// End requests on Linux: GLib's own signal sources (its handler only writes to a pipe that the
// main loop of the toolkit reads), so that the ending runs as an ordinary callback.
#include "platform/end_requests.h"

#include <glib-unix.h>
#include <signal.h>
#include <wx/app.h>

#include <vector>

#include "platform/trace.h"

namespace platform {

namespace {

struct Watched {
  int number;
  const char* name;
};
constexpr Watched kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

}  // namespace

struct EndRequests::Impl {
  // What one signal's source calls back with.
  struct Call {
    const Watched* watched;
    const std::function<void()>* onEnd;
  };
  std::function<void()> onEnd;
  std::vector<guint> sources;

  static gboolean OnSignal(gpointer data) {
    const auto* call = static_cast<const Call*>(data);
    Trace("%s: ending as a close of the window does", call->watched->name);
    if (*call->onEnd) (*call->onEnd)();
    // A closed window is destroyed at the toolkit's next idle time, and this callback is none
    // of the toolkit's own events: without a wake-up an idle program would wait for the next
    // X event, which may never come.
    wxWakeUpIdle();
    return G_SOURCE_CONTINUE;
  }
};

EndRequests::EndRequests(std::function<void()> onEnd) : impl_(new Impl) {
  impl_->onEnd = std::move(onEnd);
  for (const Watched& watched : kSignals) {
    GSource* source = g_unix_signal_source_new(watched.number);
    g_source_set_callback(source, &Impl::OnSignal, new Impl::Call{&watched, &impl_->onEnd},
                          [](gpointer data) { delete static_cast<Impl::Call*>(data); });
    impl_->sources.push_back(g_source_attach(source, nullptr));
    g_source_unref(source);
  }
}

EndRequests::~EndRequests() {
  for (const guint id : impl_->sources) g_source_remove(id);
}

}  // namespace platform
