// The set-up window streams a glove when `trevani --start 1` asks for it, on a real session bus:
// the window lets go of the port at once and says why in its status line, the run gets the
// port within 2 s and shows no box, and the window takes the glove back only when the user
// selects it again after the run, all from the keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/e2e/program.h"
#include "tests/e2e/session_bus.h"
#include "tests/setup_window/setup_fixture.h"
#include "tests/support/device_lock.h"
#include "tests/support/scoped_env.h"

namespace {

using setup_test::RunUntil;
using setup_test::Status;
using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// The visible boxes of the process: a box captioned "Message" has an empty X title.
int BoxesOf(pid_t pid) {
  const std::string out = e2e::Capture("xdotool search --all --onlyvisible --pid " +
                                       std::to_string(pid) + " --name '^$' 2>/dev/null");
  int lines = 0;
  for (char c : out) lines += c == '\n';
  return lines;
}

class GloveToARun : public setup_test::SetupFrameTest {
 protected:
  ~GloveToARun() override { CloseFrame(); }

  // The running program's State, looked at while the window's loop goes on.
  bool StateBecomes(const std::string& expected, int timeoutMs) {
    return RunUntil(
        [&] {
          seen_ = bus_.State();
          return seen_ == expected;
        },
        timeoutMs);
  }

  testing_support::IsolatedHome home{temp.path()};
  e2e::SessionBus bus_{temp.path()};
  std::string seen_;
};

TEST_F(GloveToARun, startWhileTheWindowStreamsTheGlove_runGetsThePortWithinTwoSeconds) {
  AddToProject("Desk glove", 3, 0);
  AddToProject("Spare glove", 4, 1);
  setup_test::LinkedGlove glove(3, [](double) { return sim::RawSample(); });
  SetupFrame& frame = Open();
  ChooseWithArrows(frame, 1);
  ASSERT_TRUE(RunUntil([&] { return frame.picture()->snapshot().packets > 10; })) << Status(frame);
  ASSERT_FALSE(testing_support::DeviceIsFree(glove.device())) << "the live view holds the port";

  const auto asked = Clock::now();
  e2e::Program run(TREVANI_BINARY, {"--start", "1"}, temp.File("trevani-stderr"));
  ASSERT_TRUE(RunUntil([&] { return !frame.live().Running(); }, 15000))
      << "the window kept the port; " << run.Stderr();
  const auto letGo = Clock::now();
  EXPECT_THAT(Status(frame), HasSubstr("let go of COM3 so that the run has the glove"));

  ASSERT_TRUE(StateBecomes("running", 5000)) << seen_ << "; " << run.Stderr();
  const auto running = Clock::now();
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  std::printf(
      "trevani --start 1 to the window letting go: %lld ms; to the run on the port: %lld "
      "ms after the window let go\n",
      static_cast<long long>(ms(letGo - asked)), static_cast<long long>(ms(running - letGo)));
  EXPECT_LE(ms(running - letGo), 2000);
  EXPECT_EQ(BoxesOf(run.pid()), 0) << "no box";

  // During the run a selection opens nothing; after it, selecting the glove takes it back.
  ChooseWithArrows(frame, 1);
  setup_test::RunFor(300);
  EXPECT_FALSE(frame.live().Running());
  EXPECT_THAT(Status(frame), HasSubstr("opens no port until the run has ended"));
  EXPECT_TRUE(bus_.Call("Stop"));
  ASSERT_TRUE(StateBecomes("idle", 5000)) << seen_;
  ASSERT_TRUE(RunUntil([&] { return Status(frame).find("run has ended") != std::string::npos; }))
      << Status(frame);
  EXPECT_FALSE(frame.live().Running()) << "not before the user selects the glove again";
  keyboard.Key(frame.gloveList(), WXK_DOWN);
  ASSERT_TRUE(RunUntil([&] { return frame.Selected() && frame.Selected()->id == 2; }));
  keyboard.Key(frame.gloveList(), WXK_UP);
  ASSERT_TRUE(RunUntil([&] { return frame.Selected() && frame.Selected()->id == 1; }));
  EXPECT_TRUE(RunUntil([&] { return frame.live().Running(); }));
  EXPECT_TRUE(RunUntil([&] { return frame.picture()->snapshot().packets > 10; })) << Status(frame);
  EXPECT_TRUE(bus_.Call("Raise"));
}

}  // namespace
