// The installed program when the glove says nothing (switched off, a flat battery) and when it
// is told to end by a signal: a Stop, a pause or a second program's command is answered at
// once instead of after the link's four-second read, and a signal ends the run as closing the
// window does, with nothing left pressed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <ostream>
#include <thread>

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

}  // namespace
