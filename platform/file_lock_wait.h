// What both back ends of FileLock do alike around the system's one try at the lock: trying again
// every few milliseconds until the wait is over, and the failure's text, traced and handed back.
#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace platform {

enum class LockTry { kLocked, kBusy, kFailed };

// Calls `tryOnce` until it locks, fails for another reason than a holder, or `waitMs` is over;
// the wait is measured on the steady clock, whose steps do not end it early.
template <class TryOnce>
LockTry TryLockFor(int waitMs, TryOnce tryOnce) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const LockTry result = tryOnce();
    if (result != LockTry::kBusy || std::chrono::steady_clock::now() >= until) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Traces `text` and puts it in `error` when one is asked for.
void SetLockError(std::string* error, const std::string& text);
// The text of a lock that cannot be had at all, with the system's `reason` and what to do.
std::string NoLockText(const std::string& lockPath, const std::string& reason);
// The text of a wait that another holder kept the lock through.
std::string StayedLockedText(const std::string& lockPath, int waitMs);

}  // namespace platform
