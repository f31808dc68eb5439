// End requests on Windows: the console's control events (Ctrl+C, Ctrl+Break, the console
// closed, logoff, shutdown) of a program that has a console. The handler runs on a thread of
// the system's: it queues the ending to the GUI thread; for the events after which the system
// ends the process as soon as the handler returns, it waits for the ending to be done first.
#include "platform/end_requests.h"

// The toolkit first: it includes the sockets header, which must come before windows.h.
#include <wx/app.h>

#include <windows.h>

#include <atomic>

#include "platform/trace.h"

namespace platform {

struct EndRequests::Impl {
  std::function<void()> onEnd;
};

namespace {

// The program's one watch; the handler's thread may outlive it, so nothing here is freed.
std::atomic<const std::function<void()>*> onEndNow{nullptr};
const HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI OnControl(DWORD event) {
  if (!onEndNow.load() || !wxTheApp) return FALSE;
  Trace("console control event %lu: ending as a close of the window does",
        static_cast<unsigned long>(event));
  wxTheApp->CallAfter([] {
    if (const std::function<void()>* onEnd = onEndNow.load()) (*onEnd)();
  });
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(ended, 4000);
  return TRUE;
}

}  // namespace

EndRequests::EndRequests(std::function<void()> onEnd) : impl_(new Impl) {
  impl_->onEnd = std::move(onEnd);
  onEndNow = &impl_->onEnd;
  SetConsoleCtrlHandler(OnControl, TRUE);
}

EndRequests::~EndRequests() {
  SetConsoleCtrlHandler(OnControl, FALSE);
  onEndNow = nullptr;
  if (ended) SetEvent(ended);
}

}  // namespace platform
