// The Wayland client of the guest's cases: wev, logging every event it is sent.
#pragma once

#include <memory>
#include <string>

#include "tests/e2e/program.h"

namespace kernel_test {

// Starts wev with its log in `logPath` (its errors in `logPath`-stderr) and waits until it has
// bound the compositor's seat; null, and `problem` saying why, when it does not.
std::unique_ptr<e2e::Program> StartLoggingClient(const std::string& logPath, std::string& problem);

}  // namespace kernel_test
