// The console's control events run the handler on a thread of their own. Ctrl-C and Ctrl-Break
// are answered at once; for a closed console, a log-off or a shut-down the system ends the
// process once the handler returns, so the handler waits (within the system's few seconds)
// until the guard ends, that is until the loop has sent "eeee" and said what happened.
#include <windows.h>

#include <atomic>

#include "tools/zervo-project/interrupt_guard.h"

namespace {

// The control event that asked the loop to end, plus one; 0 while none did.
std::atomic<DWORD> caught{0};
HANDLE ended = nullptr;  // set when the guard ends

constexpr DWORD kEndWaitMs = 4000;

BOOL WINAPI OnControl(DWORD event) {
  caught = event + 1;
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && ended)
    WaitForSingleObject(ended, kEndWaitMs);
  return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  caught = 0;
  if (!ended) ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ended) ResetEvent(ended);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptGuard::~InterruptGuard() {
  if (ended) SetEvent(ended);
  SetConsoleCtrlHandler(OnControl, FALSE);
}

bool InterruptGuard::Interrupted() { return caught != 0; }

std::string InterruptGuard::What() {
  const DWORD event = caught;
  if (event == CTRL_CLOSE_EVENT + 1) return "the console was closed";
  return "interrupted";
}
