// The whole program with the kernel's virtual mouse, on an X server of the guest system's own
// (the dummy video driver, libinput reading the device, the flat acceleration profile): glove
// tilt moves the X pointer by exactly the rules' steps, bends press and release the buttons
// (both at once as left and right, with no setting of the server's for it), and a program
// killed while it holds a button leaves none held. Driven from outside as the
// end-to-end cases drive the program; the guest is slow (no hardware help), so waits are longer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/e2e/glove_sample.h"
#include "tests/e2e/linked_glove.h"
#include "tests/e2e/session.h"
#include "tests/kernel/x_server_log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/silent_bus.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using e2e::Pointer;
using e2e::Sample;
using testing::ElementsAre;

constexpr int kComport = 4;

std::string Tail(const std::string& text) {
  return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

class ProgramOnTheVirtualMouse : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(e2e::OpenLinkedGlove(kComport, glove_));
    session_.WriteProject({{"guest glove", 0, kComport}});
    const int added = kernel_test::VirtualMouseAdds();
    session_.Start();
    ASSERT_EQ(session_.WindowsNamed("^Zervo 2.0 - Trevani$", 120000).size(), 1u)
        << session_.program().Stderr();
    ASSERT_NE(session_.Frame(), 0u);
    // The device was made when the program started; the server adds it a while later.
    ASSERT_TRUE(kernel_test::AwaitVirtualMouseAdded(added, 30000))
        << "the X server never took up the virtual mouse";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  void StartRun() {
    session_.ClickFirstRow();
    session_.ClickStart();
    ASSERT_TRUE(glove_->WaitForCommands(1, 20000));
    ASSERT_THAT(glove_->commands(), ElementsAre(sim::Command::Start));
    EXPECT_TRUE(session_.WindowsNamed("^$", 0).empty()) << "a message box";
  }

  void Send(const sim::RawSample& sample, int count) {
    e2e::SendPackets(*glove_, sample, count, std::chrono::milliseconds(10));
  }

  // Ten packets fill the averaging window; then the program has time to catch up.
  Pointer Settle(const sim::RawSample& sample) {
    Send(sample, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return session_.x().Query();
  }

  testing_support::ScopedEnv env_{"TREVANI_DESKTOP", "uinput"};
  testing_support::ScopedEnv trace_{"TREVANI_TRACE", "1"};
  e2e::Session session_;
  std::unique_ptr<sim::SimGlove> glove_;
};

TEST_F(ProgramOnTheVirtualMouse, tiltMovesByExactSteps_bendsPressButtons_killReleases) {
  StartRun();
  session_.x().Warp(640, 512);
  struct Tilt {
    double x, y;
    int dx, dy;
  };
  const Tilt tilts[] = {{45, 0, -5, 0}, {0, 50, 0, 5}, {-60, -75, 6, -8}, {25, -29, 0, 0}};
  for (const Tilt& t : tilts) {
    SCOPED_TRACE(testing::Message() << "tilt " << t.x << ", " << t.y);
    const sim::RawSample sample = Sample(t.x, t.y);
    const Pointer before = Settle(sample);
    Send(sample, 6);
    const Pointer expected{before.x + 6 * t.dx, before.y + 6 * t.dy, false, false};
    EXPECT_EQ(session_.x().Await(expected, 5000), expected);
  }

  // Both fingers bent together, as a fist does, press the right button one packet before the
  // left: the two arrive as themselves, not as the middle button libinput makes of left and
  // right pressed together on a mouse that has none.
  const Pointer at = Settle(Sample(0, 0));
  struct Hand {
    std::array<double, 5> bend;
    bool left, right;
  };
  const Hand hands[] = {{{60, 0, 0, 0, 0}, true, false}, {{38, 0, 0, 0, 0}, true, false},
                        {{0, 0, 0, 0, 0}, false, false}, {{0, 0, 0, 50, 0}, false, true},
                        {{0, 45, 0, 50, 0}, true, true}, {{0, 0, 0, 0, 0}, false, false},
                        {{0, 45, 0, 50, 0}, true, true}, {{0, 0, 0, 0, 0}, false, false},
                        {{60, 0, 0, 0, 0}, true, false}};
  for (const Hand& h : hands) {
    SCOPED_TRACE(testing::Message()
                 << "bend " << h.bend[0] << " " << h.bend[1] << " " << h.bend[4]);
    Settle(Sample(0, 0, h.bend));
    const Pointer expected{at.x, at.y, h.left, h.right};
    const Pointer seen = session_.x().Await(expected, 5000);
    EXPECT_EQ(seen, expected);
    if (!(seen == expected)) ADD_FAILURE() << Tail(session_.program().Stderr());
  }

  // Killed while the left button is held: the device goes, and the server lets go of it.
  kill(session_.program().pid(), SIGKILL);
  EXPECT_EQ(session_.program().Wait(10000), -SIGKILL);
  const Pointer released{at.x, at.y, false, false};
  EXPECT_EQ(session_.x().Await(released, 10000), released);
}

// The session bus takes the connection and never answers, as a hung bus does. The button
// goes down in the X server as soon as the bend arrives, Stop ends the run, and closing the
// window ends the program, none of them held up by the bus (which would hold them for good).
// The times are printed; the bounds only leave room for the slow guest.
class ProgramOnASilentBus : public ProgramOnTheVirtualMouse {
 protected:
  void TearDown() override { StopStream(); }

  // `sample` every 20 ms from another thread, as a streaming glove sends while the user stops
  // the run; the worker then sees the stop at once instead of after a read time-out.
  void StartStream(const sim::RawSample& sample) {
    stopStream_ = false;
    stream_ = std::thread([this, bytes = sim::PacketBytes(sample)] {
      while (!stopStream_) {
        glove_->Send(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void StopStream() {
    stopStream_ = true;
    if (stream_.joinable()) stream_.join();
  }

  std::thread stream_;
  std::atomic<bool> stopStream_{false};
  // Made before the fixture's SetUp starts the program.
  testing_support::TempDir busFolder_;
  testing_support::SilentBus bus_{busFolder_.File("bus")};
  testing_support::ScopedEnv busAddress_{"DBUS_SESSION_BUS_ADDRESS", bus_.address()};
};

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// A press's time is taken from its packet: with the window full of open hands, the seventh
// packet of a 60 % bend is the first whose average passes the 40 % threshold.
TEST_F(ProgramOnASilentBus, buttonAtOnce_stopAndCloseAtOnce) {
  const sim::RawSample open = Sample(0, 0);
  const sim::RawSample bent = Sample(0, 0, {60, 0, 0, 0, 0});
  auto press = [&](const char* when) {
    const Pointer at = session_.x().Query();
    Send(open, 10);
    Send(bent, 6);
    const auto start = std::chrono::steady_clock::now();
    Send(bent, 1);
    const Pointer pressed{at.x, at.y, true, false};
    EXPECT_EQ(session_.x().Await(pressed, 5000), pressed) << when;
    std::printf("silent bus: a press %s is in the X server %lld ms after its packet\n", when,
                MsSince(start));
  };
  auto release = [&] {
    Send(open, 10);
    const Pointer at = session_.x().Query();
    const Pointer released{at.x, at.y, false, false};
    EXPECT_EQ(session_.x().Await(released, 5000), released);
  };

  // The program's own look at the bus as it starts (for its bus name) is one connection; each
  // run's screen saver makes one more.
  const int atStart = bus_.connections();
  ASSERT_GE(atStart, 1);

  // The first run: a press while the connect waits, and Stop while it still does.
  StartRun();
  press("while the connect waits");
  release();
  StartStream(open);
  auto start = std::chrono::steady_clock::now();
  session_.ClickStop();
  ASSERT_TRUE(glove_->WaitForCommands(2, 20000));
  const long long stop = MsSince(start);
  StopStream();
  std::printf("silent bus: Stop answered (\"eeee\" sent) %lld ms after the click\n", stop);
  EXPECT_LT(stop, 10000);
  EXPECT_EQ(bus_.connections(), atStart + 1);

  // The second run: a press once the connect has given up, then the window closed with the
  // button held.
  session_.ClickStart();
  ASSERT_TRUE(glove_->WaitForCommands(3, 20000));
  press("while the connect waits");
  release();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  press("after the connect gave up");
  StartStream(bent);
  start = std::chrono::steady_clock::now();
  session_.x().SendDeleteWindow(session_.Frame());
  EXPECT_EQ(session_.program().Wait(20000), 0) << Tail(session_.program().Stderr());
  const long long close = MsSince(start);
  StopStream();
  std::printf("silent bus: the program ended %lld ms after the window's close\n", close);
  EXPECT_LT(close, 10000);
  EXPECT_EQ(bus_.connections(), atStart + 2);
}

}  // namespace
