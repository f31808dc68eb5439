/*
 * Notes which of five signals arrived, for the streaming loop to poll through Interrupted(). The
 * constructor installs the handler and keeps the earlier actions, which the destructor puts back.
 * Both notes are shared by the process, so one guard must end before the next begins.
 */
#include <signal.h>

#include "tools/zervo-project/interrupt_guard.h"

namespace {

// The signal that asked the streaming loop to end; 0 while none did.
volatile sig_atomic_t caught = 0;

void Catch(int number) { caught = number; }

constexpr int kCount = 5;
constexpr int kSignals[kCount] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction saved[kCount];

}  // namespace

InterruptGuard::InterruptGuard() {
  caught = 0;
  struct sigaction action {};
  action.sa_handler = Catch;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &action, &saved[i]);
}

InterruptGuard::~InterruptGuard() {
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &saved[i], nullptr);
}

bool InterruptGuard::Interrupted() { return caught != 0; }

std::string InterruptGuard::What() {
  if (caught == SIGPIPE) return "the output was closed (its reader ended)";
  return "interrupted";
}
