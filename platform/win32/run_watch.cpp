// The running program's state on Windows: asked for over the toolkit's IPC ("State") every half
// second, from a timer on the GUI thread; no program answering is no program running.
#include <windows.h>
#include <wx/defs.h>  // before ipc.h, which picks DDE only once it knows the system
#include <wx/ipc.h>
#include <wx/timer.h>

#include <memory>

#include "platform/run_watch.h"
#include "platform/win32/session_ipc.h"

namespace platform {
namespace {

constexpr int kPollMs = 500;

class IpcRunWatch : public RunWatch, public wxTimer {
 public:
  explicit IpcRunWatch(RunStateChanged changed) : changed_(std::move(changed)) { Start(kPollMs); }
  ~IpcRunWatch() override { Stop(); }

  void Notify() override {
    std::string state;
    if (ProgramRuns()) state = AskedState();
    if (state == told_) return;
    told_ = state;
    changed_(state);
  }

 private:
  // The running program holds the single-instance mutex of the session, named as its service:
  // without it there is nobody to ask, and no DDE conversation is begun.
  static bool ProgramRuns() {
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, SessionServiceName().wc_str());
    if (!mutex) return false;
    CloseHandle(mutex);
    return true;
  }

  static std::string AskedState() {
    std::string state;
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", SessionServiceName(), kSessionTopic));
    if (connection) {
      size_t size = 0;
      const void* data = connection->Request("State", &size);
      if (data && size > 0) state.assign(static_cast<const char*>(data), size - 1);
      connection->Disconnect();
    }
    return state;
  }

  RunStateChanged changed_;
  std::string told_;
};

}  // namespace

std::unique_ptr<RunWatch> WatchRuns(RunStateChanged changed) {
  return std::make_unique<IpcRunWatch>(std::move(changed));
}

}  // namespace platform
