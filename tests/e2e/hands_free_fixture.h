// The program used without a click, seen from outside: the installed program on the test's X
// server, started on a simulated glove (id 1 on COM3) from its command line; with a session bus
// of the test's own or with none.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/e2e/glove_sample.h"
#include "tests/e2e/linked_glove.h"
#include "tests/e2e/session.h"
#include "tests/e2e/session_bus.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace e2e {

using testing::HasSubstr;

inline constexpr int kComport = 3;
inline const char kFrame[] = "^Zervo 2.0 - Trevani$";

class HandsFree : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(e2e::OpenLinkedGlove(kComport, glove_));
    session_.WriteProject({{"e2e glove", 0, kComport}});  // id 1
  }

  void TearDown() override { StopStream(); }

  void Send(const sim::RawSample& sample, int count) {
    e2e::SendPackets(*glove_, sample, count, std::chrono::milliseconds(5));
  }

  // Fills the glove's ten-sample window with `sample`; the pointer then stays still until the
  // next packet (the rules run again only after a 4-second read time-out).
  Pointer Settle(const sim::RawSample& sample) {
    Send(sample, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return session_.x().Query();
  }

  // `sample` every 10 ms from another thread, as a glove streams.
  void StartStream(const sim::RawSample& sample) {
    StopStream();
    stopStream_ = false;
    stream_ = std::thread([this, bytes = sim::PacketBytes(sample)] {
      while (!stopStream_) {
        glove_->Send(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  void StopStream() {
    stopStream_ = true;
    if (stream_.joinable()) stream_.join();
  }

  // Looks again until the left button is as expected or `timeoutMs` has passed.
  bool LeftButtonBecomes(bool down, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (session_.x().Query().left != down) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // How far the pointer goes in `ms` while the stream runs, from the middle of the screen (the
  // tilt takes it 500 pixels a second to the left edge, where it would stop anyway).
  int MovedLeftIn(int ms) {
    session_.x().Warp(640, 512);
    const Pointer before = session_.x().Query();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return before.x - session_.x().Query().x;
  }

  // The program started on glove 1 from its command line, streaming.
  void StartOnTheGlove() {
    session_.Start({"--start", "1"});
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
    ASSERT_TRUE(glove_->WaitForCommands(1, 5000)) << session_.program().Stderr();
  }

  void ExpectRefusedCommand(const e2e::Outcome& o, const std::string& why) {
    EXPECT_EQ(o.exitCode, 1) << o.stderrText;
    EXPECT_THAT(o.stderrText, HasSubstr(why));
  }

  void CloseAndEnd() {
    session_.x().SendDeleteWindow(session_.Frame());
    EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
  }

  e2e::Session session_;
  std::unique_ptr<sim::SimGlove> glove_;
  std::thread stream_;
  std::atomic<bool> stopStream_{false};
};

class HandsFreeOnTheBus : public HandsFree {
 protected:
  e2e::SessionBus bus_{session_.folder().path()};
};

}  // namespace e2e
