// Whole emulation runs of the installed program with a simulated glove on a pseudo-terminal and
// the real X server: the user selects the glove and clicks Start, tilt packets move the pointer,
// finger bends press and release the buttons, and Stop, or closing the window, ends the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "tests/e2e/session.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using e2e::Pointer;
using testing::ElementsAre;

constexpr int kComport = 3;

sim::RawSample Sample(double tiltX, double tiltY, std::array<double, 5> bend = {}) {
  sim::RawSample s;
  sim::SetTilt(s, tiltX, tiltY);
  sim::SetBend(s, bend);
  return s;
}

class EmulationRun : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    glove_ = sim::SimGlove::OpenPty(error);
    ASSERT_TRUE(glove_) << error;
    ASSERT_TRUE(glove_->LinkAs(kComport, error)) << error;
    session_.WriteProject({{"e2e glove", 0, kComport}});
    session_.Start();
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  }

  void TearDown() override { StopLevelStream(); }

  // Selects the glove and starts the run; returns once the glove has been told to stream.
  void StartRun() {
    session_.ClickFirstRow();
    session_.ClickStart();
    ASSERT_TRUE(glove_->WaitForCommands(1, 5000));
    ASSERT_THAT(glove_->commands(), ElementsAre(sim::Command::Start));
  }

  // `count` packets of `sample`, 5 ms apart, as the glove sends them.
  void Send(const sim::RawSample& sample, int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(glove_->Send(sim::PacketBytes(sample)));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Fills the glove's ten-sample window with `sample` and lets the worker take it in. The
  // worker applies the rules once more only after a 4-second read time-out, so the pointer then
  // stays still until the next packet.
  Pointer Settle(const sim::RawSample& sample) {
    Send(sample, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return session_.x().Query();
  }

  // A level, open hand every 20 ms from another thread, as a streaming glove sends while the
  // user stops the run; the worker then sees the stop at once instead of after a read time-out.
  void StartLevelStream() {
    level_ = std::thread([this] {
      const auto bytes = sim::PacketBytes(Sample(0, 0));
      while (!stopLevel_) {
        glove_->Send(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void StopLevelStream() {
    stopLevel_ = true;
    if (level_.joinable()) level_.join();
  }

  void ExpectStopTone() {
    const auto samples = session_.tone().Samples();
    ASSERT_FALSE(samples.empty()) << "no tone after the run";
    EXPECT_NEAR(testing_support::ToneMilliseconds(samples), 50, 2);
    EXPECT_NEAR(testing_support::ToneFrequency(samples), 1500, 15);
  }

  e2e::Session session_;
  std::unique_ptr<sim::SimGlove> glove_;
  std::thread level_;
  std::atomic<bool> stopLevel_{false};
};

TEST_F(EmulationRun, tiltMovesPointer_bendsPressButtons_stopEndsRun) {
  StartRun();
  session_.x().Warp(640, 512);

  // Steps per packet once the window holds the tilt alone: the whole part of -x / 9 and y / 9
  // outside the dead zone of 30 degrees.
  struct Tilt {
    double x, y;
    int dx, dy;
  };
  const Tilt tilts[] = {{45, 0, -5, 0},  {-60, 0, 6, 0},  {0, 50, 0, 5},
                        {0, -75, 0, -8}, {25, -29, 0, 0}, {170, -100, -18, -11}};
  for (const Tilt& t : tilts) {
    SCOPED_TRACE(testing::Message() << "tilt " << t.x << ", " << t.y);
    const sim::RawSample sample = Sample(t.x, t.y);
    const Pointer before = Settle(sample);
    Send(sample, 6);
    const Pointer expected{before.x + 6 * t.dx, before.y + 6 * t.dy, false, false};
    EXPECT_EQ(session_.x().Await(expected), expected);
    if (t.dx == 0 && t.dy == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_EQ(session_.x().Query(), expected);
    }
  }

  // A right hand: fingers 1 and 2 work the left button (above 40 %, released below 35 %),
  // fingers 3 to 5 the right one (above 35 %, released below 30 %).
  const Pointer at = Settle(Sample(0, 0));
  struct Hand {
    std::array<double, 5> bend;
    bool left, right;
  };
  const Hand hands[] = {{{60, 0, 0, 0, 0}, true, false}, {{38, 0, 0, 0, 0}, true, false},
                        {{0, 0, 0, 0, 0}, false, false}, {{0, 0, 0, 50, 0}, false, true},
                        {{0, 45, 0, 0, 45}, true, true}, {{0, 0, 0, 0, 0}, false, false}};
  for (const Hand& h : hands) {
    SCOPED_TRACE(testing::Message() << "bend " << h.bend[0] << " " << h.bend[1] << " " << h.bend[2]
                                    << " " << h.bend[3] << " " << h.bend[4]);
    Settle(Sample(0, 0, h.bend));
    const Pointer expected{at.x, at.y, h.left, h.right};
    EXPECT_EQ(session_.x().Await(expected), expected);
  }

  // Stop: "eeee", the port closed, the tone; the program goes on, idle.
  std::filesystem::remove(session_.tone().file());
  StartLevelStream();
  session_.ClickStop();
  ASSERT_TRUE(glove_->WaitForCommands(2, 6000));
  StopLevelStream();
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start, sim::Command::Stop));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ExpectStopTone();
  EXPECT_TRUE(session_.program().Running());

  // A second run on the same glove works as the first.
  session_.ClickStart();
  ASSERT_TRUE(glove_->WaitForCommands(3, 5000));
  StartLevelStream();
  session_.ClickStop();
  ASSERT_TRUE(glove_->WaitForCommands(4, 6000));
  StopLevelStream();

  session_.x().SendDeleteWindow(session_.Frame());
  EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
}

TEST_F(EmulationRun, closeDuringRun_endsTheRunAndTheProgramCleanly) {
  StartRun();
  Settle(Sample(0, 0, {60, 0, 0, 0, 0}));  // holds the left button: the run is in full swing
  std::filesystem::remove(session_.tone().file());
  StartLevelStream();

  session_.x().SendDeleteWindow(session_.Frame());
  EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
  StopLevelStream();
  glove_->Receive(200);
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start, sim::Command::Stop));
  ExpectStopTone();
  // The worker lets go of a button it holds before the stream stops.
  EXPECT_FALSE(session_.x().Query().left);
}

TEST_F(EmulationRun, portCannotBeOpened_warningBox_thenStopAndClose) {
  // The glove's link points at a folder: it exists, and it is no device.
  glove_->Unlink();
  std::filesystem::create_directories(session_.folder().path() + "/config/zervo/ports/COM3");
  session_.ClickFirstRow();
  session_.ClickStart();
  // A box whose caption is exactly "Message" has an empty X title.
  const auto boxes = session_.WindowsNamed("^$");
  ASSERT_EQ(boxes.size(), 1u);
  // While the box is open, the window manager's close is not taken (the toolkit holds the
  // input for the box).
  session_.x().SendDeleteWindow(session_.Frame());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(session_.program().Running());

  session_.PressReturn(boxes[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(session_.WindowsNamed("^$", 0).empty());
  session_.ClickStop();
  session_.x().SendDeleteWindow(session_.Frame());
  EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
  EXPECT_TRUE(glove_->commands().empty());
}

// The kernel's virtual mouse asked for where it cannot be made (these machines have no
// /dev/uinput): the run shows one box, and its pointer goes through the X server until Stop.
class RunWithoutVirtualMouse : public EmulationRun {
 protected:
  testing_support::ScopedEnv env_{"TREVANI_DESKTOP", "uinput"};
};

TEST_F(RunWithoutVirtualMouse, oneBox_thenTheRunGoesOnThroughTheXServer) {
  if (access("/dev/uinput", F_OK) == 0) GTEST_SKIP() << "/dev/uinput is there";
  StartRun();
  const auto boxes = session_.WindowsNamed("^$");
  ASSERT_EQ(boxes.size(), 1u);
  session_.PressReturn(boxes[0]);
  session_.x().Warp(640, 512);
  const sim::RawSample tilt = Sample(45, 0);
  const Pointer before = Settle(tilt);
  Send(tilt, 6);
  const Pointer expected{before.x - 30, before.y, false, false};
  EXPECT_EQ(session_.x().Await(expected), expected);
  EXPECT_TRUE(session_.WindowsNamed("^$", 0).empty());

  StartLevelStream();
  session_.ClickStop();
  ASSERT_TRUE(glove_->WaitForCommands(2, 6000));
  StopLevelStream();
  session_.x().SendDeleteWindow(session_.Frame());
  EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
}

}  // namespace
