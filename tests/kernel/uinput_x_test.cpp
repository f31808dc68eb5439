// The whole program with the kernel's virtual mouse, on an X server of the guest system's own
// (the dummy video driver, libinput reading the device, the flat acceleration profile): glove
// tilt moves the X pointer by exactly the rules' steps, bends press and release the buttons, and
// a program killed while it holds a button leaves none held. Driven from outside as the
// end-to-end cases drive the program; the guest is slow (no hardware help), so waits are longer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <thread>

#include "tests/e2e/session.h"
#include "tests/kernel/x_server_log.h"
#include "tests/support/scoped_env.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using e2e::Pointer;
using testing::ElementsAre;

constexpr int kComport = 4;

sim::RawSample Sample(double tiltX, double tiltY, std::array<double, 5> bend = {}) {
  sim::RawSample s;
  sim::SetTilt(s, tiltX, tiltY);
  sim::SetBend(s, bend);
  return s;
}

std::string Tail(const std::string& text) {
  return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

class ProgramOnTheVirtualMouse : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    glove_ = sim::SimGlove::OpenPty(error);
    ASSERT_TRUE(glove_) << error;
    ASSERT_TRUE(glove_->LinkAs(kComport, error)) << error;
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
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(glove_->Send(sim::PacketBytes(sample)));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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

  // The right button goes down well before the left one: libinput takes the two pressed
  // together on a mouse without a middle button for the middle one.
  const Pointer at = Settle(Sample(0, 0));
  struct Hand {
    std::array<double, 5> bend;
    bool left, right;
  };
  const Hand hands[] = {{{60, 0, 0, 0, 0}, true, false}, {{38, 0, 0, 0, 0}, true, false},
                        {{0, 0, 0, 0, 0}, false, false}, {{0, 0, 0, 50, 0}, false, true},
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

}  // namespace
