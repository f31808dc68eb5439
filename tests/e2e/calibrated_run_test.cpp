// The calibrated ranges change what a run does: a finger reading that the default ranges
// (0 ... 1024) take as barely bent presses the left button once zervo-project calibrate has
// seen the finger open and close over a narrower span, as a real sensor's is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "glove/project.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "tests/e2e/session.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using e2e::Pointer;
using namespace std::chrono_literals;

constexpr int kComport = 3;
// Finger 1 of a right hand works the left button above 40 %. By the default ranges this
// reading is 32 %; by the range 250 ... 400 that calibration finds below it is 53 %.
constexpr int kReading = 330;

class CalibratedRun : public testing::Test {
 protected:
  // One run of the program on the simulated glove, with finger 1 at `raw`: whether the left
  // button went down.
  bool LeftButtonAt(int raw) {
    std::string error;
    std::unique_ptr<sim::SimGlove> glove = sim::SimGlove::OpenPty(error);
    EXPECT_TRUE(glove && glove->LinkAs(kComport, error)) << error;
    if (!glove) return false;
    session_.Start();
    EXPECT_NE(session_.Frame(), 0u) << session_.program().Stderr();
    session_.ClickFirstRow();
    session_.ClickStart();
    EXPECT_TRUE(glove->WaitForCommands(1, 5000));

    sim::RawSample sample;
    sample.fingers[0] = raw;
    for (int i = 0; i < 12; ++i) {
      glove->Send(sim::PacketBytes(sample));
      std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(150ms);
    Pointer now = session_.x().Query();
    if (!now.left) {
      Pointer pressed = now;
      pressed.left = true;
      now = session_.x().Await(pressed, 500);
    }
    // Closing during the run ends it cleanly and lets go of the button.
    session_.x().SendDeleteWindow(session_.Frame());
    EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
    return now.left;
  }

  e2e::Session session_;
};

TEST_F(CalibratedRun, afterCalibration_aBendThatDidNotPressTheLeftButtonPressesIt) {
  session_.WriteProject({{"calibrated glove", 0, kComport}});
  EXPECT_FALSE(LeftButtonAt(kReading)) << "by the default ranges";

  // The user calibrates: finger 1 opens and closes between 250 and 400 while the others rest.
  const std::string timeline = session_.folder().File("hand.txt");
  std::ofstream(timeline) << "0 raw 0 0 0 0 0 0 0 0\n0 sweep 1 250 400 1\n";
  e2e::Program sim(e2e::InstalledProgram("zervo-sim"),
                   {"--link", std::to_string(kComport), "--timeline", timeline},
                   session_.folder().File("sim.err"));
  const std::string link = platform::ConfigPath("ports/COM" + std::to_string(kComport));
  for (int i = 0; i < 500 && !std::filesystem::is_symlink(link); ++i)
    std::this_thread::sleep_for(10ms);
  e2e::Program calibrate(e2e::InstalledProgram("zervo-project"),
                         {"calibrate", "1", "--seconds", "2.5"},
                         session_.folder().File("calibrate.err"));
  EXPECT_EQ(calibrate.Wait(20000), 0) << calibrate.Stderr();
  kill(sim.pid(), SIGTERM);
  EXPECT_EQ(sim.Wait(5000), 0) << sim.Stderr();

  class Quiet : public platform::Messages {
   public:
    void Show(const wxString&) override {}
  } quiet;
  Project project(quiet);
  project.Load();
  ASSERT_EQ(project.gloves.size(), 1u);
  EXPECT_EQ(project.gloves[0].fmin[0], 250);
  EXPECT_EQ(project.gloves[0].fmax[0], 400);

  EXPECT_TRUE(LeftButtonAt(kReading)) << "by the calibrated ranges";
}

}  // namespace
