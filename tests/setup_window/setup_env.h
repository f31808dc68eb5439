// What the set-up window's tests share: the toolkit running on the suite's own X server.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace setup_test {

// Lets the toolkit run (X events, timers, queued calls, idle work) until `done` holds or
// `timeoutMs` has passed; returns `done()`. Also works inside a dialog's modal loop.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void RunFor(int ms);

}  // namespace setup_test
