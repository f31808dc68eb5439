// Whole emulation runs of the installed program with a simulated glove on a pseudo-terminal and
// the real X server: the user selects the glove and clicks Start, tilt packets move the pointer,
// finger bends press and release the buttons, and Stop, or closing the window, ends the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "tests/e2e/glove_sample.h"
#include "tests/e2e/linked_glove.h"
#include "tests/e2e/session.h"
#include "tests/support/scoped_env.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using e2e::Pointer;
using e2e::Sample;
using testing::ElementsAre;

constexpr int kComport = 3;

class EmulationRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(e2e::OpenLinkedGlove(kComport, glove_));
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
    e2e::SendPackets(*glove_, sample, count, std::chrono::milliseconds(5));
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

// ---- the glove unplugged during a run ------------------------------------------------------

// CPU time (user and system) that process `pid` has used so far.
std::chrono::milliseconds ProcessCpuTime(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return std::chrono::milliseconds((utime + stime) * 1000 / sysconf(_SC_CLK_TCK));
}

// With the trace on, so that the losses and returns can be read in the program's standard error.
class UnpluggedRun : public EmulationRun {
 protected:
  // Unplugs the glove and waits until the program has let go of the left button. The device's
  // name goes with it: the port's link then points at nothing, as at a removed adapter's node (a
  // pseudo-terminal's number would be given to the next one opened, perhaps by another test).
  Pointer Unplug() {
    glove_->Vanish();
    const std::string link =
        session_.folder().path() + "/config/zervo/ports/COM" + std::to_string(kComport);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(session_.folder().path() + "/unplugged", link);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(4500);
    Pointer p = session_.x().Query();
    while (p.left && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      p = session_.x().Query();
    }
    return p;
  }

  testing_support::ScopedEnv trace_{"TREVANI_TRACE", "1"};
};

TEST_F(UnpluggedRun, heldButtonLetGo_pointerStill_thenTheGloveComesBackAsAnotherDevice) {
  const int defaultTimeout = session_.x().ScreenSaverTimeout();
  StartRun();
  session_.x().Warp(640, 512);
  Settle(Sample(45, 0, {60, 0, 0, 0, 0}));
  ASSERT_TRUE(session_.x().Query().left);
  EXPECT_EQ(session_.x().ScreenSaverTimeout(), 0) << "off while the button is held";

  // Pulled out: the button goes up, the screen saver is back, and the pointer stays where it is
  // (the last packet's tilt would move it on by 5 pixels at every read time-out).
  const auto unplugged = std::chrono::steady_clock::now();
  const Pointer still = Unplug();
  EXPECT_FALSE(still.left);
  EXPECT_LT(std::chrono::steady_clock::now() - unplugged, std::chrono::milliseconds(4500));
  EXPECT_EQ(session_.x().ScreenSaverTimeout(), defaultTimeout);
  const auto cpuBefore = ProcessCpuTime(session_.program().pid());
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const auto cpu = ProcessCpuTime(session_.program().pid()) - cpuBefore;
  EXPECT_EQ(session_.x().Query(), still);
  RecordProperty("cpu_ms_in_10_s_gone", std::to_string(cpu.count()));
  EXPECT_LT(cpu, std::chrono::milliseconds(500)) << "the attempts to reopen cost next to nothing";

  // Plugged back in: a new device, which the port's link now points at.
  std::string error;
  auto gone = std::move(glove_);
  glove_ = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(glove_) << error;
  ASSERT_TRUE(glove_->LinkAs(kComport, error)) << error;
  const auto pluggedIn = std::chrono::steady_clock::now();
  ASSERT_TRUE(glove_->WaitForCommands(1, 4000)) << session_.program().Stderr();
  EXPECT_LT(std::chrono::steady_clock::now() - pluggedIn, std::chrono::milliseconds(3000));
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start));

  const sim::RawSample tilt = Sample(-45, 0);
  const Pointer before = Settle(tilt);
  EXPECT_FALSE(before.left);
  Send(tilt, 6);
  const Pointer expected{before.x + 6 * 5, before.y, false, false};
  EXPECT_EQ(session_.x().Await(expected), expected);

  std::filesystem::remove(session_.tone().file());
  StartLevelStream();
  session_.ClickStop();
  ASSERT_TRUE(glove_->WaitForCommands(2, 6000));
  StopLevelStream();
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start, sim::Command::Stop));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ExpectStopTone();

  const std::string trace = session_.program().Stderr();
  EXPECT_NE(trace.find("the glove's device has gone"), std::string::npos);
  EXPECT_NE(trace.find("the glove's device is back"), std::string::npos);
  EXPECT_NE(trace.find("no low-latency setting"), std::string::npos)
      << "a pseudo-terminal has no low-latency flag, and the run works without it";
  session_.x().SendDeleteWindow(session_.Frame());
  EXPECT_EQ(session_.program().Wait(10000), 0);
}

// Pulled out with a finger bent and the hand tilted; put back on a new device that first says
// nothing. The program asks it to stream about once a second and presses and moves nothing;
// then nine packets of a new hand leave one old sample in the averages and still nothing
// happens; the tenth, and the pointer follows the new hand alone.
TEST_F(UnpluggedRun, bentFingerAtTheUnplug_nothingPressedOrMovedUntilTenNewPackets) {
  StartRun();
  session_.x().Warp(640, 512);
  Settle(Sample(45, 0, {60, 0, 0, 0, 0}));
  ASSERT_TRUE(session_.x().Query().left);
  ASSERT_FALSE(Unplug().left);

  std::string error;
  auto gone = std::move(glove_);
  glove_ = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(glove_) << error;
  ASSERT_TRUE(glove_->LinkAs(kComport, error)) << error;
  ASSERT_TRUE(glove_->WaitForCommands(1, 4000)) << session_.program().Stderr();
  const Pointer back = session_.x().Query();
  EXPECT_FALSE(back.left);
  EXPECT_FALSE(back.right);
  ASSERT_TRUE(glove_->WaitForCommands(3, 3500)) << "\"ssss\" again while the glove is silent";
  EXPECT_THAT(glove_->commands(), testing::Each(sim::Command::Start));
  EXPECT_EQ(session_.x().Query(), back) << "a silent glove presses and moves nothing";

  const sim::RawSample newHand = Sample(-45, 0, {0, 0, 50, 0, 0});
  Send(newHand, 9);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(session_.x().Query(), back) << "one old sample is still in the window";
  Send(newHand, 1);
  const Pointer expected{back.x + 5, back.y, false, true};
  EXPECT_EQ(session_.x().Await(expected), expected);

  StartLevelStream();
  session_.ClickStop();
  ASSERT_TRUE(glove_->WaitForCommands(glove_->commands().size() + 1, 6000));
  StopLevelStream();
  EXPECT_EQ(glove_->commands().back(), sim::Command::Stop);
  EXPECT_FALSE(session_.x().Query().right);
  EXPECT_NE(session_.program().Stderr().find("packets since the glove's return"),
            std::string::npos);
  session_.x().SendDeleteWindow(session_.Frame());
  EXPECT_EQ(session_.program().Wait(10000), 0);
}

TEST_F(UnpluggedRun, closeWhileTheGloveIsGone_endsTheProgramAtOnce) {
  StartRun();
  Settle(Sample(0, 0, {60, 0, 0, 0, 0}));
  ASSERT_TRUE(session_.x().Query().left);
  EXPECT_FALSE(Unplug().left);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // between two attempts
  std::filesystem::remove(session_.tone().file());

  const auto start = std::chrono::steady_clock::now();
  session_.x().SendDeleteWindow(session_.Frame());
  EXPECT_EQ(session_.program().Wait(5000), 0) << session_.program().Stderr();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  ExpectStopTone();
}

}  // namespace
