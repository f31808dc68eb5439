// The glove behind a real USB serial adapter: qemu's FTDI-style `usb-serial` device, the guest
// kernel's ftdi_sio driver, udev's /dev/serial/by-id name, and the simulated glove at the far
// end of the adapter's cable on the host (adapter_far_end, reached through FarEnd). The whole
// program runs on the guest's X server with the kernel's virtual mouse, as the stage's X case
// has it; the adapter is pulled out and plugged in through qemu's monitor, as a hand does it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/folders.h"
#include "tests/e2e/glove_sample.h"
#include "tests/e2e/program.h"
#include "tests/e2e/session.h"
#include "tests/kernel/far_end_client.h"
#include "tests/kernel/x_server_log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_packet.h"

namespace {

using e2e::Pointer;
using e2e::Sample;
using kernel_test::FarEnd;
using kernel_test::Received;
using testing::HasSubstr;

// Port 2: were its link ever not followed, the name falls back to /dev/ttyS1, the guest's
// second built-in UART, which is not the glove.
constexpr int kComport = 2;
const char kGloveSerial[] = "GLOVE01";
const char kById[] = "/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_GLOVE01-if00-port0";
const char kOtherById[] = "/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_OTHER01-if00-port0";

FarEnd& Host() {
  static FarEnd farEnd("/results/far-end");
  return farEnd;
}

bool Exists(const std::string& path) {
  std::error_code code;
  return std::filesystem::exists(path, code);
}

// Waits until `path` exists (or, with `present` false, is gone); false after `timeoutMs`.
bool AwaitPath(const std::string& path, bool present, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Exists(path) != present) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The tty the by-id name points at now ("ttyUSB0"), empty when there is none.
std::string NodeOf(const std::string& byId) {
  char real[PATH_MAX];
  if (!realpath(byId.c_str(), real)) return "";
  return std::filesystem::path(real).filename().string();
}

// The adapter's latency timer in milliseconds as the driver holds it (1 with low latency on).
std::string LatencyTimer(const std::string& node) {
  std::ifstream in("/sys/bus/usb-serial/devices/" + node + "/latency_timer");
  std::string value;
  std::getline(in, value);
  return value;
}

// The latency timer once it reads `expected` (the port is closed a moment after "eeee" went
// out), or what it read last after `timeoutMs`.
std::string AwaitLatencyTimer(const std::string& node, const std::string& expected, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::string value = LatencyTimer(node);
    if (value == expected || std::chrono::steady_clock::now() >= end) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string Tail(const std::string& text) {
  return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

TEST(UsbAdapter, detect_findsAdapterByIdName_leavesLineSettingsAsTheyWere) {
  ASSERT_TRUE(Exists(kById)) << "udev made no by-id name for the adapter";
  // A line as a terminal program leaves it, nothing like the glove's raw 115200.
  ASSERT_EQ(system((std::string("stty -F ") + kById + " 9600 echo icanon ixon opost").c_str()), 0);
  const std::string before = e2e::Capture(std::string("stty -g -F ") + kById);
  ASSERT_FALSE(before.empty());

  testing_support::TempDir folder;
  testing_support::IsolatedHome home(folder.path());
  ASSERT_TRUE(Host().Answer(true));
  const std::size_t commandsBefore = Host().WhatCame().commands.size();
  const std::string output = e2e::Capture(e2e::InstalledProgram("zervo-project") + " detect 2>&1");
  ASSERT_TRUE(Host().Answer(false));

  EXPECT_THAT(output, HasSubstr(std::string(kById) + ": a glove answered"));
  EXPECT_EQ(Host().WhatCame().commands.substr(commandsBefore), "se");
  EXPECT_EQ(e2e::Capture(std::string("stty -g -F ") + kById), before);
}

class ProgramThroughTheAdapter : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AwaitPath(kById, true, 20000)) << "udev made no by-id name for the adapter";
    node_ = NodeOf(kById);
    latencyBefore_ = LatencyTimer(node_);
    ASSERT_FALSE(latencyBefore_.empty()) << "no latency timer for " << node_;
  }

  // The program with the glove's port linked to `device`: the adapter's stable name, as a user
  // sets it up, or the node it has now.
  void Launch(const std::string& device) {
    std::error_code code;
    const std::string link = platform::ConfigPath("ports/COM" + std::to_string(kComport));
    std::filesystem::create_directories(std::filesystem::path(link).parent_path(), code);
    std::filesystem::create_symlink(device, link, code);
    ASSERT_FALSE(code) << code.message();
    session_.WriteProject({{"adapter glove", 0, kComport}});
    const int added = kernel_test::VirtualMouseAdds();
    session_.Start();
    ASSERT_EQ(session_.WindowsNamed("^Zervo 2.0 - Trevani$", 120000).size(), 1u)
        << session_.program().Stderr();
    ASSERT_NE(session_.Frame(), 0u);
    ASSERT_TRUE(kernel_test::AwaitVirtualMouseAdded(added, 30000))
        << "the X server never took up the virtual mouse";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  void StartRun() {
    const Received before = Host().WhatCame();
    session_.ClickFirstRow();
    session_.ClickStart();
    const Received after = Host().AwaitCommands(before.commands.size() + 1, 20000);
    ASSERT_EQ(after.commands.substr(before.commands.size()), "s")
        << Tail(session_.program().Stderr());
    EXPECT_TRUE(session_.WindowsNamed("^$", 0).empty()) << "a message box";
  }

  // The hand level and open, then Stop: "eeee" goes out through whatever node the adapter has.
  void StopRun() {
    Settle(Sample(0, 0));
    const Received before = Host().WhatCame();
    session_.ClickStop();
    const Received after = Host().AwaitCommands(before.commands.size() + 1, 20000);
    EXPECT_EQ(after.commands.substr(before.commands.size()), "e")
        << Tail(session_.program().Stderr());
  }

  // Ten packets fill the averaging window; then the program has time to catch up.
  Pointer Settle(const sim::RawSample& sample) {
    EXPECT_TRUE(Host().Send(sample, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return session_.x().Query();
  }

  // The pointer stays `expected` (place and buttons) for all of `forMs`; what it was otherwise.
  Pointer Still(const Pointer& expected, int forMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
    while (std::chrono::steady_clock::now() < end) {
      const Pointer seen = session_.x().Query();
      if (!(seen == expected)) return seen;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return expected;
  }

  testing_support::ScopedEnv env_{"TREVANI_DESKTOP", "uinput"};
  testing_support::ScopedEnv trace_{"TREVANI_TRACE", "1"};
  e2e::Session session_;
  std::string node_;
  std::string latencyBefore_;
};

TEST_F(ProgramThroughTheAdapter, run_tiltAndBendsAsTheRulesSay_lowLatencyOnlyWhileRunning) {
  ASSERT_NO_FATAL_FAILURE(Launch(kById));
  ASSERT_NO_FATAL_FAILURE(StartRun());
  EXPECT_EQ(LatencyTimer(node_), "1") << "low latency was not asked for on " << node_;
  session_.x().Warp(640, 512);
  struct Tilt {
    double x, y;
    int dx, dy;
  };
  const Tilt tilts[] = {{45, 0, -5, 0}, {-60, -75, 6, -8}, {25, -29, 0, 0}};
  for (const Tilt& t : tilts) {
    SCOPED_TRACE(testing::Message() << "tilt " << t.x << ", " << t.y);
    const sim::RawSample sample = Sample(t.x, t.y);
    const Pointer before = Settle(sample);
    ASSERT_TRUE(Host().Send(sample, 6));
    const Pointer expected{before.x + 6 * t.dx, before.y + 6 * t.dy, false, false};
    EXPECT_EQ(session_.x().Await(expected, 5000), expected);
  }
  const Pointer at = Settle(Sample(0, 0));
  struct Hand {
    std::array<double, 5> bend;
    bool left, right;
  };
  const Hand hands[] = {{{60, 0, 0, 0, 0}, true, false},
                        {{0, 0, 0, 50, 0}, false, true},
                        {{0, 0, 0, 0, 0}, false, false}};
  for (const Hand& h : hands) {
    SCOPED_TRACE(testing::Message() << "bend " << h.bend[0] << " " << h.bend[3]);
    Settle(Sample(0, 0, h.bend));
    const Pointer expected{at.x, at.y, h.left, h.right};
    EXPECT_EQ(session_.x().Await(expected, 5000), expected);
  }
  StopRun();
  EXPECT_EQ(AwaitLatencyTimer(node_, latencyBefore_, 5000), latencyBefore_)
      << "the latency timer was not put back";
}

TEST_F(ProgramThroughTheAdapter, unplugReplug_releasesWaitsForNewPacketsNeverTakesAnotherDevice) {
  ASSERT_NO_FATAL_FAILURE(Launch(kById));
  ASSERT_NO_FATAL_FAILURE(StartRun());
  session_.x().Warp(640, 512);
  // Tilted and with the first finger bent when the adapter goes.
  const sim::RawSample held = Sample(45, 0, {60, 0, 0, 0, 0});
  const Pointer at = Settle(held);
  ASSERT_TRUE(at.left) << Tail(session_.program().Stderr());
  ASSERT_TRUE(Host().Unplug("glove"));
  const std::size_t bytesAtUnplug = Host().WhatCame().bytes;

  // Away: the button is let go, and nothing moves.
  const Pointer released{at.x, at.y, false, false};
  EXPECT_EQ(session_.x().Await(released, 5000), released) << Tail(session_.program().Stderr());
  ASSERT_TRUE(AwaitPath(kById, false, 10000)) << "udev kept the by-id name";
  EXPECT_EQ(Still(released, 1500), released);

  // Another adapter in the meantime, on the same cable: not the glove, so nothing reaches it.
  ASSERT_TRUE(Host().Plug("other", "OTHER01"));
  ASSERT_TRUE(AwaitPath(kOtherById, true, 20000)) << "the other adapter never came";
  EXPECT_EQ(Still(released, 2500), released);
  EXPECT_EQ(Host().WhatCame().bytes, bytesAtUnplug) << "the program wrote to another adapter";
  ASSERT_TRUE(Host().Unplug("other"));
  ASSERT_TRUE(AwaitPath(kOtherById, false, 10000));
  EXPECT_EQ(Host().UartBytes(), 0) << "the program wrote to /dev/ttyS1";

  // The glove's adapter again, silent at first: "ssss" comes, and again about once a second,
  // but the hand from before the loss does nothing.
  const Received beforePlug = Host().WhatCame();
  ASSERT_TRUE(Host().Plug("glove", kGloveSerial));
  ASSERT_TRUE(AwaitPath(kById, true, 20000)) << "udev made no by-id name for the new node";
  const std::string node = NodeOf(kById);
  const Received started = Host().AwaitCommands(beforePlug.commands.size() + 1, 20000);
  ASSERT_EQ(started.commands.substr(beforePlug.commands.size()), "s")
      << "no \"ssss\" through " << node << "\n"
      << Tail(session_.program().Stderr());
  EXPECT_EQ(LatencyTimer(node), "1") << "low latency was not asked for on " << node;
  // Longer than the read time-out, after which a stale hand would move the pointer.
  EXPECT_EQ(Still(released, 4500), released) << Tail(session_.program().Stderr());
  const std::string silent = Host().WhatCame().commands.substr(beforePlug.commands.size());
  EXPECT_GE(silent.size(), 3u) << "\"ssss\" was not sent again to a silent glove: " << silent;
  EXPECT_EQ(silent.find('e'), std::string::npos);

  // Nine new packets are not yet a window of them: nothing happens.
  ASSERT_TRUE(Host().Send(held, 9));
  EXPECT_EQ(Still(released, 1000), released) << Tail(session_.program().Stderr());
  // The tenth is: the rules run on the new hand alone, one step for each packet from now on.
  ASSERT_TRUE(Host().Send(held, 1));
  const Pointer pressed{at.x - 5, at.y, true, false};
  EXPECT_EQ(session_.x().Await(pressed, 5000), pressed) << Tail(session_.program().Stderr());
  ASSERT_TRUE(Host().Send(held, 6));
  const Pointer moved{at.x - 5 - 30, at.y, true, false};
  EXPECT_EQ(session_.x().Await(moved, 5000), moved);

  StopRun();
  EXPECT_EQ(Host().UartBytes(), 0) << "the program wrote to /dev/ttyS1";
}

// The port linked to the node itself: while the glove's adapter is away, another one takes the
// node over. It has another USB identity, so it gets nothing; the glove's adapter, back on that
// node, is taken again.
TEST_F(ProgramThroughTheAdapter, replug_anotherAdapterOnTheLinkedNode_isNotTaken) {
  const std::string device = "/dev/" + node_;
  ASSERT_NO_FATAL_FAILURE(Launch(device));
  ASSERT_NO_FATAL_FAILURE(StartRun());
  session_.x().Warp(640, 512);
  const Pointer at = Settle(Sample(0, 0, {60, 0, 0, 0, 0}));
  ASSERT_TRUE(at.left) << Tail(session_.program().Stderr());
  ASSERT_TRUE(Host().Unplug("glove"));
  const Pointer released{at.x, at.y, false, false};
  EXPECT_EQ(session_.x().Await(released, 5000), released);
  ASSERT_TRUE(AwaitPath(device, false, 10000)) << device << " stayed";
  const std::size_t bytesAtUnplug = Host().WhatCame().bytes;

  ASSERT_TRUE(Host().Plug("other", "OTHER01"));
  ASSERT_TRUE(AwaitPath(kOtherById, true, 20000)) << "the other adapter never came";
  ASSERT_EQ(NodeOf(kOtherById), node_) << "the other adapter is not on the linked node";
  EXPECT_EQ(Still(released, 2500), released);
  EXPECT_EQ(Host().WhatCame().bytes, bytesAtUnplug) << "the program wrote to another adapter";
  ASSERT_TRUE(Host().Unplug("other"));
  ASSERT_TRUE(AwaitPath(kOtherById, false, 10000));

  const Received beforePlug = Host().WhatCame();
  ASSERT_TRUE(Host().Plug("glove", kGloveSerial));
  ASSERT_TRUE(AwaitPath(kById, true, 20000)) << "udev made no by-id name for the new node";
  ASSERT_EQ(NodeOf(kById), node_) << "the glove's adapter came back on another node";
  const Received started = Host().AwaitCommands(beforePlug.commands.size() + 1, 20000);
  ASSERT_EQ(started.commands.substr(beforePlug.commands.size()), "s")
      << "no \"ssss\" to the glove's adapter on " << device << "\n"
      << Tail(session_.program().Stderr());
  StopRun();
}

}  // namespace
