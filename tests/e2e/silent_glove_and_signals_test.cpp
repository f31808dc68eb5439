// The installed program when the glove says nothing (switched off, a flat battery) and when it
// is told to end by a signal: a Stop, a pause or a second program's command is answered at
// once instead of after the link's four-second read, and a signal ends the run as closing the
// window does, with nothing left pressed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "platform/file.h"
#include "tests/e2e/glove_sample.h"
#include "tests/e2e/linked_glove.h"
#include "tests/e2e/session.h"
#include "tests/e2e/session_bus.h"
#include "tests/support/device_lock.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Sample;
using testing::ElementsAre;
using testing_support::DeviceIsFree;

constexpr int kComport = 3;
// What the user must not feel as a wait; measured from the end of the command that asked.
constexpr auto kAnswered = std::chrono::milliseconds(250);
const sim::RawSample kFingerBent = Sample(0, 0, {60, 0, 0, 0, 0});  // holds the left button

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class GloveRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(e2e::OpenLinkedGlove(kComport, glove_));
    session_.WriteProject({{"e2e glove", 0, kComport}});  // id 1
  }

  // The program started on glove 1 from its command line, its stream begun.
  void StartOnTheGlove() {
    session_.Start({"--start", "1"});
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
    ASSERT_TRUE(glove_->WaitForCommands(1, 5000)) << session_.program().Stderr();
  }

  // A few packets of `sample`, then nothing: the worker sits in a read that only the link's
  // four-second time-out would end. With a finger bent the left button is held.
  void FallSilentAfter(const sim::RawSample& sample) {
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(glove_->Send(sim::PacketBytes(sample)));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(glove_->WaitUntilRead(1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the silent read
  }
  void HoldTheButtonThenFallSilent() {
    FallSilentAfter(kFingerBent);
    ASSERT_TRUE(LeftButtonBecomes(true, 2000)) << "the bent finger holds the button";
  }

  bool LeftButtonBecomes(bool down, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (session_.x().Query().left != down) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Milliseconds from `since` until the glove has received `count` commands in all; -1 when
  // they have not come within `timeoutMs`.
  long long CommandsAfter(std::size_t count, Clock::time_point since, int timeoutMs) {
    if (!glove_->WaitForCommands(count, timeoutMs)) return -1;
    return MillisecondsSince(since);
  }

  void Report(const char* what, long long ms) {
    std::printf("%s: %lld ms\n", what, ms);
    RecordProperty(what, std::to_string(ms));
  }

  void CloseAndEnd() {
    session_.x().SendDeleteWindow(session_.Frame());
    EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
  }

  e2e::Session session_;
  std::unique_ptr<sim::SimGlove> glove_;
};

class SilentGlove : public GloveRun {
 protected:
  e2e::SessionBus bus_{session_.folder().path()};
};

// A second program's --toggle pauses at once (the button goes up), its --stop ends the run at
// once ("eeee", the port free), and the bus answers in between.
TEST_F(SilentGlove, toggleThenStop_fromSecondPrograms_answeredWithin250ms) {
  StartOnTheGlove();
  HoldTheButtonThenFallSilent();

  Clock::time_point asked = Clock::now();
  const e2e::Outcome toggled = session_.RunSecond({"--toggle"});
  Report("toggle_command_ms", MillisecondsSince(asked));
  EXPECT_EQ(toggled.exitCode, 0) << toggled.stderrText;
  Clock::time_point answered = Clock::now();
  EXPECT_TRUE(LeftButtonBecomes(false, 4000));
  const long long released = MillisecondsSince(answered);
  Report("toggle_to_button_up_ms", released);
  EXPECT_LT(released, kAnswered.count()) << "the pause lets go of the button at once";
  EXPECT_EQ(bus_.AwaitState("paused", 500), "paused");

  asked = Clock::now();
  const e2e::Outcome stopped = session_.RunSecond({"--stop"});
  Report("stop_command_ms", MillisecondsSince(asked));
  EXPECT_EQ(stopped.exitCode, 0) << stopped.stderrText;
  answered = Clock::now();
  const long long ended = CommandsAfter(2, answered, 6000);
  Report("stop_to_eeee_ms", ended);
  EXPECT_GE(ended, 0);
  EXPECT_LT(ended, kAnswered.count());
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start, sim::Command::Stop))
      << session_.program().Stderr();
  EXPECT_EQ(bus_.AwaitState("idle", 500), "idle");
  EXPECT_TRUE(DeviceIsFree(glove_->devicePath())) << "the port released";
  EXPECT_FALSE(session_.x().Query().left);
  CloseAndEnd();
}

// Stop clicked in the window, and a --toggle sent right after it: the window does not freeze
// in the click, so the toggle is answered (no "does not answer") and starts the glove again,
// once.
TEST_F(SilentGlove, stopClicked_thenToggle_windowAnswers_toggleStartsOnce) {
  StartOnTheGlove();
  FallSilentAfter(Sample(0, 0));  // the user's own pointer clicks

  session_.ClickStop();
  const Clock::time_point clicked = Clock::now();
  std::future<e2e::Outcome> toggled =
      std::async(std::launch::async, [this] { return session_.RunSecond({"--toggle"}); });
  const long long ended = CommandsAfter(2, clicked, 6000);
  Report("stop_click_to_eeee_ms", ended);
  EXPECT_GE(ended, 0);
  EXPECT_LT(ended, kAnswered.count());

  const e2e::Outcome toggle = toggled.get();
  Report("toggle_after_stop_command_ms", MillisecondsSince(clicked));
  EXPECT_EQ(toggle.exitCode, 0) << toggle.stderrText;
  EXPECT_TRUE(glove_->WaitForCommands(3, 5000));
  EXPECT_EQ(bus_.AwaitState("running", 1000), "running");
  glove_->Receive(1000);
  EXPECT_THAT(glove_->commands(),
              ElementsAre(sim::Command::Start, sim::Command::Stop, sim::Command::Start))
      << "started once";
  CloseAndEnd();
}

struct SignalCase {
  int number;
  const char* name;
  bool streaming;  // the glove goes on sending the bent finger; otherwise it falls silent
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndSignal : public GloveRun, public testing::WithParamInterface<SignalCase> {};

// A signal while a finger holds the button: the program ends as its close box ends it.
TEST_P(EndSignal, fingerBent_endsTheProgram_buttonsUp_screenSaverBack_eeeeSent) {
  const SignalCase& c = GetParam();
  const int saverBefore = session_.x().ScreenSaverTimeout();
  StartOnTheGlove();
  HoldTheButtonThenFallSilent();
  ASSERT_EQ(session_.x().ScreenSaverTimeout(), 0) << "held off while the button is held";
  std::atomic<bool> stop{false};
  std::thread stream;
  if (c.streaming)
    stream = std::thread([&, bytes = sim::PacketBytes(kFingerBent)] {
      while (!stop) {
        glove_->TrySend(bytes.data(), bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });

  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(kill(session_.program().pid(), c.number), 0);
  const std::optional<int> exit = session_.program().Wait(5000);
  Report("signal_to_exit_ms", MillisecondsSince(sent));
  stop = true;
  if (stream.joinable()) stream.join();
  EXPECT_EQ(exit, 0) << session_.program().Stderr();
  EXPECT_FALSE(session_.x().Query().left) << "button 1 up";
  EXPECT_FALSE(session_.x().Query().right);
  EXPECT_EQ(session_.x().ScreenSaverTimeout(), saverBefore) << "the screen saver as it was";
  glove_->Receive(200);
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start, sim::Command::Stop))
      << session_.program().Stderr();
  EXPECT_TRUE(DeviceIsFree(glove_->devicePath())) << "the port closed";
}

INSTANTIATE_TEST_SUITE_P(TermIntHup, EndSignal,
                         testing::Values(SignalCase{SIGTERM, "SIGTERM", false},
                                         SignalCase{SIGINT, "SIGINT", true},
                                         SignalCase{SIGHUP, "SIGHUP", false}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name) +
                                  (info.param.streaming ? "_streaming" : "_silent");
                         });

struct IdleCase {
  int number;
  const char* name;
  bool afterStop;  // a run was started and stopped by a second program's --stop; else none was
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class IdleSignal : public SilentGlove, public testing::WithParamInterface<IdleCase> {};

// A signal while no run is on: nothing else happens on the display, and the program ends all
// the same, with nothing sent to the glove.
TEST_P(IdleSignal, noRunOn_endsTheProgramAtOnce) {
  const IdleCase& c = GetParam();
  if (c.afterStop) {
    StartOnTheGlove();
    const e2e::Outcome stopped = session_.RunSecond({"--stop"});
    ASSERT_EQ(stopped.exitCode, 0) << stopped.stderrText;
    ASSERT_TRUE(glove_->WaitForCommands(2, 6000)) << session_.program().Stderr();
  } else {
    session_.Start();
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  }
  EXPECT_EQ(bus_.AwaitState("idle", 2000), "idle");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the window's own events done
  // What was sent before the signal: after a stopped run its "ssss" and "eeee", and a "ssss"
  // again for each time the silent glove was asked to start anew while a loaded machine kept the
  // --stop waiting. The e2e programs share one display, where another case's click at the
  // window's place may also have started and stopped a run.
  glove_->Receive(200);
  const std::size_t sentBefore = glove_->commands().size();

  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(kill(session_.program().pid(), c.number), 0);
  const std::optional<int> exit = session_.program().Wait(5000);
  Report("idle_signal_to_exit_ms", MillisecondsSince(sent));
  EXPECT_EQ(exit, 0) << "a signal with no run on ends the program\n" << session_.program().Stderr();
  glove_->Receive(200);
  EXPECT_EQ(glove_->commands().size(), sentBefore) << "the signal sent something to the glove";
}

INSTANTIATE_TEST_SUITE_P(
    TermIntHup, IdleSignal,
    testing::Values(IdleCase{SIGTERM, "SIGTERM", false}, IdleCase{SIGINT, "SIGINT", false},
                    IdleCase{SIGHUP, "SIGHUP", false}, IdleCase{SIGTERM, "SIGTERM", true},
                    IdleCase{SIGINT, "SIGINT", true}, IdleCase{SIGHUP, "SIGHUP", true}),
    [](const testing::TestParamInfo<IdleCase>& info) {
      return std::string(info.param.name) + (info.param.afterStop ? "_afterStop" : "_justStarted");
    });

// The device was left in exclusive use (TIOCEXCL), which only its last close or TIOCNXCL
// clears. Root opens such a device all the same, so the flag itself is asked for.
bool LeftExclusive(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY;
  int on = 0;
  const bool asked = ioctl(fd, TIOCGEXCL, &on) == 0;
  close(fd);
  return asked && on != 0;
}

class SetupSignal : public GloveRun, public testing::WithParamInterface<SignalCase> {
 protected:
  // The set-up window's id, once it is shown.
  unsigned long SetupWindow(const e2e::Program& setup) {
    const std::string command = "xdotool search --all --onlyvisible --pid " +
                                std::to_string(setup.pid()) +
                                " --name '^Trevani Glove Set-up$' 2>/dev/null";
    const auto end = Clock::now() + std::chrono::seconds(15);
    for (;;) {
      std::istringstream out(e2e::Capture(command));
      unsigned long id = 0;
      if (out >> id || Clock::now() > end) return id;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
};

// The set-up window's live view holds the glove when the signal comes: the program ends as its
// close box ends it, and the port is left as it was found, free for the next program.
TEST_P(SetupSignal, liveViewHoldsTheGlove_endsAndLetsGoOfThePort) {
  const SignalCase& c = GetParam();
  e2e::Program setup(e2e::InstalledProgram("trevani-setup"), {},
                     session_.folder().File("stderr-setup"));
  const unsigned long window = SetupWindow(setup);
  ASSERT_NE(window, 0u) << setup.Stderr();
  // The list has the keyboard: Home selects its first row, as the user would.
  e2e::Capture("xdotool windowfocus --sync " + std::to_string(window) + " key Home 2>&1");
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000)) << "the live view starts the stream\n"
                                                << setup.Stderr();
  ASSERT_TRUE(LeftExclusive(glove_->devicePath())) << "the live view holds the port";

  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(kill(setup.pid(), c.number), 0);
  const std::optional<int> exit = setup.Wait(5000);
  Report("setup_signal_to_exit_ms", MillisecondsSince(sent));
  EXPECT_EQ(exit, 0) << setup.Stderr();
  EXPECT_FALSE(LeftExclusive(glove_->devicePath())) << "no longer in exclusive use";
  EXPECT_TRUE(DeviceIsFree(glove_->devicePath()));
}

// The Calibrate dialog holds the glove when the signal comes: the dialog is cancelled (the
// ranges stay as they were), the program ends, and the port is free.
TEST_P(SetupSignal, calibrateDialogOpen_endsAndLetsGoOfThePort) {
  const SignalCase& c = GetParam();
  const std::string project = session_.folder().path() + "/config/zervo/zervo.ini";
  std::vector<std::uint8_t> before;
  ASSERT_EQ(platform::ReadFileBytes(project, before), platform::ReadResult::kWhole);
  e2e::Program setup(e2e::InstalledProgram("trevani-setup"), {},
                     session_.folder().File("stderr-setup"));
  const unsigned long window = SetupWindow(setup);
  ASSERT_NE(window, 0u) << setup.Stderr();
  e2e::Capture("xdotool windowfocus --sync " + std::to_string(window) + " key Home 2>&1");
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000)) << setup.Stderr();
  e2e::Capture("xdotool windowfocus --sync " + std::to_string(window) + " key alt+c 2>&1");
  const auto shown = Clock::now() + std::chrono::seconds(15);
  while (e2e::Capture("xdotool search --all --onlyvisible --pid " + std::to_string(setup.pid()) +
                      " --name '^Calibrate glove 1' 2>/dev/null")
             .empty()) {
    ASSERT_LT(Clock::now(), shown) << "the Calibrate dialog\n" << setup.Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The live view's "ssss" and "eeee", then the dialog's own "ssss".
  ASSERT_TRUE(glove_->WaitForCommands(3, 5000)) << "the dialog starts the stream again";
  ASSERT_TRUE(LeftExclusive(glove_->devicePath())) << "the dialog holds the port";

  ASSERT_EQ(kill(setup.pid(), c.number), 0);
  EXPECT_EQ(setup.Wait(5000), 0) << setup.Stderr();
  EXPECT_FALSE(LeftExclusive(glove_->devicePath())) << "no longer in exclusive use";
  EXPECT_TRUE(DeviceIsFree(glove_->devicePath()));
  std::vector<std::uint8_t> after;
  ASSERT_EQ(platform::ReadFileBytes(project, after), platform::ReadResult::kWhole);
  EXPECT_EQ(after, before) << "the ranges were not saved";
}

INSTANTIATE_TEST_SUITE_P(TermIntHup, SetupSignal,
                         testing::Values(SignalCase{SIGTERM, "SIGTERM", false},
                                         SignalCase{SIGINT, "SIGINT", false},
                                         SignalCase{SIGHUP, "SIGHUP", false}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
