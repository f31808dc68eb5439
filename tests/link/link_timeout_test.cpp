// ReadPacket against the real four-second time-out: a silent glove, and a glove unplugged
// while the link waits for it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/serial_link.h"
#include "tests/link/pty_glove.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LinkTimeout : public testing::Test {
 protected:
  void SetUp() override {
    record_.comport = 3;
    ASSERT_TRUE(link_.OpenPort(record_));
  }
  link_test::PtyGlove glove_{3};
  link_test::RecordingMessages messages_;
  SerialLink link_{messages_};
  DataGlove record_;
};

TEST_F(LinkTimeout, silentGlove_readPacketReturnsAfterFourSecondsWithoutPacket) {
  const DataGlove before = record_;
  const auto start = Clock::now();
  link_.ReadPacket(record_);
  const double seconds = link_test::SecondsSince(start);
  EXPECT_EQ(link_test::WhichArrived(before, record_, {}), link_test::kNone);
  EXPECT_GE(seconds, 3.995);
  EXPECT_LT(seconds, 6.0);
}

// The read in progress ends as soon as the line hangs up, and the link says the device has gone.
// A loop that goes on reading anyway waits out each read's time-out: without that wait the
// worker's loop would call ReadPacket as fast as it can and the pointer rules would repeat the
// last tilt thousands of times a second.
TEST_F(LinkTimeout, gloveUnpluggedDuringRead_readEndsAtOnce_laterReadsWaitOutTimeout) {
  std::thread unplug([this] {
    std::this_thread::sleep_for(200ms);
    glove_.sim().Vanish();
  });
  const auto cpuBefore = link_test::ThreadCpuTime();
  const auto start = Clock::now();
  EXPECT_FALSE(link_.DeviceGone());
  link_.ReadPacket(record_);
  const double first = link_test::SecondsSince(start);
  unplug.join();
  EXPECT_TRUE(link_.DeviceGone());
  const auto again = Clock::now();
  link_.ReadPacket(record_);
  const double second = link_test::SecondsSince(again);
  const auto cpu = link_test::ThreadCpuTime() - cpuBefore;
  EXPECT_GE(first, 0.195);
#if defined(_WIN32)
  EXPECT_LT(first, 6.0);  // Wine takes the hung-up line for readable until the time-out
#else
  EXPECT_LT(first, 1.0);
#endif
  EXPECT_GE(second, 3.995);
  EXPECT_LT(second, 6.0);
  EXPECT_LT(cpu, 200ms) << cpu.count() << " us of CPU";
  EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
