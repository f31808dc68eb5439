// Packets of the simulated glove at a packet rate, and a Stop clicked while the glove streams.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/e2e/glove_sample.h"
#include "tests/e2e/session.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace e2e {

// `count` packets of `sample` at `rate` a second, each at its moment; the moment of the last.
inline std::chrono::steady_clock::time_point StreamAtRate(sim::SimGlove& glove,
                                                          const sim::RawSample& sample, int rate,
                                                          int count) {
  using Clock = std::chrono::steady_clock;
  const auto bytes = sim::PacketBytes(sample);
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  Clock::time_point next = Clock::now(), last = next;
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(next);
    EXPECT_TRUE(glove.Send(bytes));
    last = Clock::now();
    next += period;
  }
  return last;
}

// Clicks Stop with level packets streaming, so that the worker sees the stop at once; true once
// the glove has had its stop command.
inline bool StopWhileLevel(Session& session, sim::SimGlove& glove) {
  std::atomic<bool> done{false};
  std::thread level([&] {
    const auto bytes = sim::PacketBytes(Sample(0, 0));
    while (!done) {
      glove.Send(bytes);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const std::size_t before = glove.commands().size();
  session.ClickStop();
  const bool stopped = glove.WaitForCommands(before + 1, 6000);
  done = true;
  level.join();
  return stopped;
}

}  // namespace e2e
