// A pause finger on the real X server and the test's session bus: held bent for 1.5 s it
// pauses the run, held again it resumes it, each with a notification; the bus State follows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "pointer/finger_store.h"
#include "tests/e2e/hands_free_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Sample;
using testing::Contains;

class PauseFinger : public e2e::HandsFreeOnTheBus {
 protected:
  void SetUp() override {
    HandsFreeOnTheBus::SetUp();
    bus_.ServeNotifications();
    FingerChange change;
    change.on = true;
    change.actions[4] = FingerAction::kPause;
    std::string error;
    ASSERT_TRUE(SaveFingers(1, change, error)) << error;
  }

  // Seconds from the start of the bend until the State is `state`; below 0 when it is not
  // within four seconds. The hand is open first, for the safe start.
  double BendUntil(const std::string& state) {
    StartStream(Sample(0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point bent = Clock::now();
    StartStream(Sample(0, 0, {0, 0, 0, 0, 60}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_NE(bus_.State(), state) << "a second of the bend is not yet the hold";
    if (bus_.AwaitState(state, 3000) != state) return -1;
    return std::chrono::duration<double>(Clock::now() - bent).count();
  }

  wxInitializer toolkit_;
};

TEST_F(PauseFinger, heldOneAndAHalfSeconds_pausesThenResumes) {
  ASSERT_TRUE(toolkit_.IsOk());
  ASSERT_NO_FATAL_FAILURE(StartOnTheGlove());
  ASSERT_EQ(bus_.AwaitState("running"), "running");

  const double toPause = BendUntil("paused");
  std::printf("paused %.3f s after the bend\n", toPause);
  EXPECT_GT(toPause, 0);
  EXPECT_THAT(bus_.Notifications(1, 3000), Contains(testing::HasSubstr("Glove paused")));

  const double toResume = BendUntil("running");
  std::printf("running %.3f s after the next bend\n", toResume);
  EXPECT_GT(toResume, 0);
  EXPECT_THAT(bus_.Notifications(2, 3000), Contains("Glove running again"));
  EXPECT_FALSE(session_.x().Query().left);
  StopStream();
  CloseAndEnd();
}

}  // namespace
