// The simulated glove of a run seen from outside: opened on a pseudo-terminal, linked as the
// program's COM port, and the packets it sends, one after another as a glove streams them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace e2e {

// Call inside ASSERT_NO_FATAL_FAILURE: it stops the test where the glove cannot be made.
inline void OpenLinkedGlove(int comport, std::unique_ptr<sim::SimGlove>& glove) {
  std::string error;
  glove = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(glove) << error;
  ASSERT_TRUE(glove->LinkAs(comport, error)) << error;
}

// `count` packets of `sample`, `gap` apart.
inline void SendPackets(sim::SimGlove& glove, const sim::RawSample& sample, int count,
                        std::chrono::milliseconds gap) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(glove.Send(sim::PacketBytes(sample)));
    std::this_thread::sleep_for(gap);
  }
}

}  // namespace e2e
