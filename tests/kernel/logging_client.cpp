/*
 * Runs wev through a shell and polls its log until the seat shows up, handing back the running
 * client or the end of its error output.
 */
#include "tests/kernel/logging_client.h"

#include <chrono>
#include <thread>
#include <vector>

#include "tests/kernel/wayland_client_log.h"

namespace kernel_test {

std::unique_ptr<e2e::Program> StartLoggingClient(const std::string& logPath, std::string& problem) {
  const std::string errors = logPath + "-stderr";
  // Line buffering lets the polling below see each event as it is logged, not when a block fills.
  auto client = std::make_unique<e2e::Program>(
      "/bin/sh", std::vector<std::string>{"-c", "exec stdbuf -oL wev >" + logPath}, errors);
  const ClientLog log(logPath);
  for (int i = 0; i < 200 && !log.HasSeat(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (log.HasSeat()) return client;
  const std::string text = e2e::Capture("cat " + errors);
  problem =
      "the client did not start:\n" + (text.size() > 3000 ? text.substr(text.size() - 3000) : text);
  return nullptr;
}

}  // namespace kernel_test
