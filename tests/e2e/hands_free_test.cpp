// The program used without a click: started on a glove from its command line, and paused,
// resumed, stopped and raised by later `trevani` commands or over the session bus; one program
// per session, with a real dbus-daemon or with none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/e2e/glove_sample.h"
#include "tests/e2e/hands_free_fixture.h"
#include "tests/e2e/session.h"
#include "tests/e2e/session_bus.h"
#include "tests/support/device_lock.h"
#include "tests/support/silent_bus.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using e2e::HandsFree;
using e2e::HandsFreeOnTheBus;
using e2e::kComport;
using e2e::kFrame;
using testing_support::DeviceIsFree;

using e2e::Pointer;
using e2e::Sample;
using testing::ElementsAre;
using testing::HasSubstr;

// Frequencies of the two halves of the last sound played.
std::pair<double, double> Halves(const std::vector<std::int16_t>& samples) {
  const std::size_t half = samples.size() / 2;
  return {testing_support::ToneFrequency({samples.begin(), samples.begin() + half}),
          testing_support::ToneFrequency({samples.begin() + half, samples.end()})};
}

TEST_F(HandsFreeOnTheBus, startId_movesThePointerWithoutAClick) {
  StartOnTheGlove();
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  session_.x().Warp(640, 512);
  struct Tilt {
    double x, y;
    int dx, dy;
  };
  for (const Tilt& t : {Tilt{45, 0, -5, 0}, Tilt{0, -75, 0, -8}}) {
    SCOPED_TRACE(testing::Message() << "tilt " << t.x << ", " << t.y);
    const Pointer before = Settle(Sample(t.x, t.y));
    Send(Sample(t.x, t.y), 6);
    const Pointer expected{before.x + 6 * t.dx, before.y + 6 * t.dy, false, false};
    EXPECT_EQ(session_.x().Await(expected), expected);
  }
  EXPECT_TRUE(session_.WindowsNamed("^$", 0).empty()) << "no box";
  StartStream(Sample(0, 0));
  CloseAndEnd();
}

// A second program pauses the run while a finger holds the left button and the hand tilts;
// then resumes it, then stops it.
TEST_F(HandsFreeOnTheBus, pauseResumeStop_fromSecondPrograms) {
  StartOnTheGlove();
  session_.x().Warp(640, 512);
  const sim::RawSample held = Sample(45, 0, {60, 0, 0, 0, 0});
  Settle(held);
  ASSERT_TRUE(session_.x().Query().left);
  StartStream(held);
  ASSERT_GT(MovedLeftIn(200), 0);

  std::filesystem::remove(session_.tone().file());
  const e2e::Outcome paused = session_.RunSecond({"--pause"});
  EXPECT_EQ(paused.exitCode, 0) << paused.stderrText;
  EXPECT_TRUE(LeftButtonBecomes(false, 500)) << "the button is up at once";
  EXPECT_EQ(bus_.AwaitState("paused"), "paused");
  EXPECT_EQ(MovedLeftIn(400), 0) << "tilt packets move nothing";
  EXPECT_FALSE(session_.x().Query().left);
  EXPECT_TRUE(glove_->WaitUntilRead(1000)) << "the stream goes on";
  glove_->Receive(50);
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start)) << "no \"eeee\"";
  const auto pauseTones = Halves(session_.tone().Samples());
  EXPECT_GT(pauseTones.first, pauseTones.second) << "falling";

  const e2e::Outcome resumed = session_.RunSecond({"--resume"});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.stderrText;
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  EXPECT_TRUE(LeftButtonBecomes(true, 1000)) << "the finger presses again";
  EXPECT_GT(MovedLeftIn(300), 0) << "the packets move the pointer again";
  const auto resumeTones = Halves(session_.tone().Samples());
  EXPECT_LT(resumeTones.first, resumeTones.second) << "rising";

  const e2e::Outcome stopped = session_.RunSecond({"--stop"});
  EXPECT_EQ(stopped.exitCode, 0) << stopped.stderrText;
  ASSERT_TRUE(glove_->WaitForCommands(2, 6000));
  StopStream();
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start, sim::Command::Stop));
  EXPECT_EQ(bus_.AwaitState("idle"), "idle");
  EXPECT_TRUE(DeviceIsFree(glove_->devicePath())) << "the port released";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto tone = session_.tone().Samples();
  EXPECT_NEAR(testing_support::ToneMilliseconds(tone), 50, 2);
  EXPECT_NEAR(testing_support::ToneFrequency(tone), 1500, 15);
  EXPECT_FALSE(session_.x().Query().left);
  EXPECT_TRUE(session_.program().Running());
  CloseAndEnd();
}

// The bus's own interface, as a desktop's shortcut or a script uses it.
TEST_F(HandsFreeOnTheBus, busMethods_changeTheStateProperty_withASignalForEachChange) {
  session_.Start();
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  EXPECT_EQ(bus_.AwaitState("idle"), "idle");
  bus_.WatchStates();

  ASSERT_TRUE(bus_.Call("Start", "1"));
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  StartStream(Sample(0, 0));
  struct Step {
    const char* method;
    const char* state;
  };
  for (const Step& s :
       {Step{"Pause", "paused"}, Step{"Resume", "running"}, Step{"Toggle", "paused"},
        Step{"Toggle", "running"}, Step{"Pause", "paused"}, Step{"Stop", "idle"}}) {
    SCOPED_TRACE(s.method);
    ASSERT_TRUE(bus_.Call(s.method));
    EXPECT_EQ(bus_.AwaitState(s.state), s.state);
  }
  ASSERT_TRUE(glove_->WaitForCommands(2, 6000)) << "Stop from a paused run";
  // Toggle when idle starts the selected glove's run.
  ASSERT_TRUE(bus_.Call("Toggle"));
  ASSERT_TRUE(glove_->WaitForCommands(3, 5000));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  ASSERT_TRUE(bus_.Call("Stop"));
  ASSERT_TRUE(glove_->WaitForCommands(4, 6000));
  EXPECT_EQ(bus_.AwaitState("idle"), "idle");
  StopStream();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_THAT(bus_.SignalledStates(), ElementsAre("running", "paused", "running", "paused",
                                                  "running", "paused", "idle", "running", "idle"));
  EXPECT_FALSE(bus_.Call("NoSuchMethod"));
  CloseAndEnd();
}

// The glove's device goes during a run: the State says so until it is back.
// A shortcut's command where no display is set (a script, a service of the session): it needs
// the bus alone.
TEST_F(HandsFreeOnTheBus, commandsWithoutADisplay_toggleAndStopTheRun) {
  StartOnTheGlove();
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  testing_support::ScopedEnv env;
  env.Unset("DISPLAY");
  env.Unset("WAYLAND_DISPLAY");
  for (const char* state : {"paused", "running"}) {
    const e2e::Outcome toggled = session_.RunSecond({"--toggle"});
    EXPECT_EQ(toggled.exitCode, 0) << toggled.stderrText;
    EXPECT_EQ(bus_.AwaitState(state), state);
  }
  const e2e::Outcome stopped = session_.RunSecond({"--stop"});
  EXPECT_EQ(stopped.exitCode, 0) << stopped.stderrText;
  EXPECT_EQ(bus_.AwaitState("idle"), "idle");
  ASSERT_TRUE(glove_->WaitForCommands(2, 6000));
  EXPECT_TRUE(session_.program().Running());
  CloseAndEnd();
}

TEST_F(HandsFreeOnTheBus, gloveGone_stateIsWaitingForTheGlove) {
  StartOnTheGlove();
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  glove_->Vanish();
  EXPECT_EQ(bus_.AwaitState("waiting for the glove", 6000), "waiting for the glove");
  ASSERT_TRUE(bus_.Call("Stop"));
  EXPECT_EQ(bus_.AwaitState("idle", 3000), "idle");
  CloseAndEnd();
}

TEST_F(HandsFreeOnTheBus, secondPlainProgram_raisesTheWindow_andLeavesOneProgram) {
  session_.Start();
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  const unsigned long cover = session_.x().MapCover();
  ASSERT_TRUE(session_.x().StackedAbove(cover, session_.Frame()));

  const e2e::Outcome second = session_.RunSecond({});
  EXPECT_EQ(second.exitCode, 0) << second.stderrText;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!session_.x().StackedAbove(session_.Frame(), cover) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(session_.x().StackedAbove(session_.Frame(), cover)) << "raised";
  EXPECT_EQ(e2e::Capture("xdotool search --all --onlyvisible --name '" + std::string(kFrame) +
                         "' 2>/dev/null | wc -l"),
            "1\n");
  EXPECT_TRUE(session_.program().Running());
  CloseAndEnd();
}

// --glove selects only: Start then runs that glove.
TEST_F(HandsFree, gloveId_selectsWithoutStarting) {
  session_.Start({"--glove", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  glove_->Receive(500);
  EXPECT_TRUE(glove_->commands().empty());
  session_.ClickStart();
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000));
  StartStream(Sample(0, 0));
  session_.ClickStop();
  ASSERT_TRUE(glove_->WaitForCommands(2, 6000));
  CloseAndEnd();
}

// Without a session bus the lock file keeps the session to one program.
TEST_F(HandsFree, noBus_runs_secondProgramRefusedByTheLock) {
  session_.Start({"--start", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000));
  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"--pause"}, {"--start", "1"}}) {
    SCOPED_TRACE(args.empty() ? "plain" : args[0]);
    ExpectRefusedCommand(session_.RunSecond(args), "another trevani runs in this session");
  }
  {
    // A command for the running program asks no display, and finds the lock all the same.
    testing_support::ScopedEnv env;
    env.Unset("DISPLAY");
    ExpectRefusedCommand(session_.RunSecond({"--toggle"}), "another trevani runs in this session");
  }
  EXPECT_EQ(session_.WindowsNamed(kFrame, 0).size(), 1u);
  StartStream(Sample(0, 0));
  CloseAndEnd();
}

// The commands for a running program, with none running: a word on standard error, exit status
// 1, no window; with the bus and without it.
TEST_F(HandsFree, commandsWithNoneRunning_sayItAndFail) {
  for (const bool withBus : {false, true}) {
    std::unique_ptr<e2e::SessionBus> bus;
    if (withBus) bus = std::make_unique<e2e::SessionBus>(session_.folder().path());
    for (const char* command : {"--stop", "--pause", "--resume", "--toggle"}) {
      SCOPED_TRACE(std::string(command) + (withBus ? " on the bus" : " without a bus"));
      session_.Start({command});
      EXPECT_EQ(session_.program().Wait(10000), 1);
      EXPECT_THAT(session_.program().Stderr(), HasSubstr("no trevani is running in this session"));
      EXPECT_TRUE(session_.WindowsNamed(".*", 0).empty());
    }
  }
}

// Command lines that ask for no one thing: a word on standard error, exit status 255 as for the
// toolkit's own parse errors, and no window.
TEST_F(HandsFree, contradictoryOrBadCommands_refusedWithoutAWindow) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--pause", "--resume"}, "give one of --start, --glove, --stop, --pause, --resume"},
      {{"--start", "1", "--toggle"}, "give one of"},
      {{"--start", "one"}, "'one' is not a correct numeric value for option 'start'"},
      {{"--glove"}, "Option 'glove' requires a value"},
      {{"--start", "99999999999"}, "no glove has the id 99999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    session_.Start(c.args);
    EXPECT_EQ(session_.program().Wait(10000), 255);
    EXPECT_THAT(session_.program().Stderr(), HasSubstr(c.error));
    EXPECT_TRUE(session_.WindowsNamed(".*", 0).empty());
  }
  glove_->Receive(100);
  EXPECT_TRUE(glove_->commands().empty());
}

// A bus that takes the connection and never answers: the program starts all the same, in good
// time, and keeps the session to one program by its lock.
TEST_F(HandsFree, silentBus_doesNotHoldUpTheStart) {
  testing_support::SilentBus bus(session_.folder().File("silent-bus"));
  testing_support::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());

  const auto start = std::chrono::steady_clock::now();
  session_.Start({"--start", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000));
  const auto took = std::chrono::steady_clock::now() - start;
  RecordProperty(
      "start_ms_on_a_silent_bus",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, std::chrono::seconds(8));
  ExpectRefusedCommand(session_.RunSecond({}), "another trevani runs in this session");
  StartStream(Sample(0, 0));
  CloseAndEnd();
  EXPECT_GT(bus.connections(), 0) << "the program never looked at the bus";
}

}  // namespace
