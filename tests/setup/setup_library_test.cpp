// The set-up library as a window uses it: the live sampler and the background jobs on worker
// threads, against the simulated glove on a pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "glove/data_glove.h"
#include "setup/background_job.h"
#include "setup/calibration.h"
#include "setup/detect.h"
#include "setup/live_sampler.h"
#include "tests/link/pty_glove.h"
#include "tools/sim/glove_stream.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::HasSubstr;

// True once `condition` holds, within `limit`.
template <typename Condition>
bool Within(std::chrono::milliseconds limit, const Condition& condition) {
  const Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

DataGlove StoredGlove(int comport) {
  DataGlove glove;
  glove.id = 1;
  glove.comport = comport;
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    glove.fmin[f] = 0;
    glove.fmax[f] = 1024;
  }
  return glove;
}

bool Received(sim::SimGlove& glove, sim::Command command) {
  glove.Receive(0);
  for (sim::Command seen : glove.commands())
    if (seen == command) return true;
  return false;
}

// Monitoring: samples come through the stored ranges, each one announced on the worker, and
// Stop ends the stream with "eeee" at once.
TEST(LiveSampler, monitoring_publishesEachPacket_stopSendsEeee) {
  link_test::PtyGlove glove(3);
  sim::RawSample raw;
  raw.fingers = {100, 200, 300, 400, 512};
  sim::GloveStream stream(glove.sim(), 100, [&](double) { return raw; });
  stream.Start();

  std::atomic<int> announced{0};
  setup::LiveSampler sampler;
  setup::LiveSampler::Options options;
  options.onSample = [&] { ++announced; };
  sampler.Start(StoredGlove(3), options);
  setup::LiveSample sample;
  ASSERT_TRUE(Within(3000ms, [&] {
    sampler.Poll(sample);
    return sample.packets >= 20;
  })) << sample.error;
  EXPECT_EQ(sample.state, setup::LiveSample::kStreaming);
  EXPECT_TRUE(sample.started);
  EXPECT_FLOAT_EQ(setup::FingerAverage(sample.glove, 4), 512);
  EXPECT_NEAR(sample.glove.flex[4], 50, 0.1) << "through the stored range 0-1024";
  EXPECT_GE(announced, 20);

  const Clock::time_point asked = Clock::now();
  sampler.Stop();
  EXPECT_LT(Clock::now() - asked, 1s);
  EXPECT_EQ(sampler.Latest().state, setup::LiveSample::kStopped);
  EXPECT_TRUE(Within(1000ms, [&] { return Received(glove.sim(), sim::Command::Stop); }));
  stream.Stop();
}

// Calibrating: the ranges widen over what the fingers swept; a finger that never moved keeps
// its range, with the reason.
TEST(LiveSampler, calibrating_widensTheSweptRange_keepsAStillFinger) {
  link_test::PtyGlove glove(3);
  sim::GloveStream stream(glove.sim(), 100, [](double seconds) {
    sim::RawSample raw;
    const double phase = seconds - static_cast<int>(seconds);  // one sweep a second
    raw.fingers = {300 + static_cast<int>(500 * (phase < 0.5 ? 2 * phase : 2 - 2 * phase)), 0, 0, 0,
                   700};
    return raw;
  });
  stream.Start();
  setup::LiveSampler sampler;
  setup::LiveSampler::Options options;
  options.calibrate = true;
  sampler.Start(StoredGlove(3), options);
  // A sweep and a half, counted in packets: on a loaded machine the port can take a good part
  // of a second to open.
  setup::LiveSample sample;
  EXPECT_TRUE(Within(10000ms,
                     [&] {
                       sampler.Poll(sample);
                       return sample.packets >= 150;
                     }))
      << sample.packets << " packets; " << sample.error;
  sampler.Stop();
  stream.Stop();
  ASSERT_TRUE(sampler.Latest().started) << sampler.Latest().error;
  const std::vector<setup::FingerCalibration::Finger> fingers = sampler.CalibrationResult();
  ASSERT_EQ(fingers.size(), 5u);
  EXPECT_FALSE(fingers[0].kept);
  EXPECT_NEAR(fingers[0].newMin, 300, 30);
  EXPECT_NEAR(fingers[0].newMax, 800, 30);
  EXPECT_TRUE(fingers[4].kept);
  EXPECT_EQ(fingers[4].newMin, 0);
  EXPECT_EQ(fingers[4].newMax, 1024);
  EXPECT_THAT(fingers[4].reason, HasSubstr("fewer than 50"));
}

// A port that does not open, and a glove that never answers: the sampler says so as its
// state, and the caller never waits on the port.
TEST(LiveSampler, portThatFailsOrGloveThatIsSilent_endsWithItsState) {
  link_test::PtyGlove silent(3);
  struct Case {
    int comport;
    setup::LiveSample::State state;
    const char* error;
  };
  const Case cases[] = {
      {9, setup::LiveSample::kFailed, "cannot open the glove's port COM9"},
      {3, setup::LiveSample::kSilent, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comport);
    setup::LiveSampler sampler;
    setup::LiveSampler::Options options;
    options.silentSeconds = 0.3;
    const Clock::time_point start = Clock::now();
    sampler.Start(StoredGlove(c.comport), options);
    EXPECT_LT(Clock::now() - start, 50ms) << "Start does not wait on the port";
    setup::LiveSample sample;
    EXPECT_TRUE(Within(3000ms, [&] {
      sampler.Poll(sample);
      return sample.state == c.state;
    })) << sample.state;
    EXPECT_THAT(sample.error, HasSubstr(c.error));
    sampler.Stop();
  }
  EXPECT_TRUE(Received(silent.sim(), sim::Command::Stop)) << "the silent glove was stopped";
}

// A job's result is taken once it is ready; a cancel ends a probe within one short wait, and
// the probe still sends its "eeee".
TEST(BackgroundJob, resultWhenReady_cancelEndsAProbeSoon) {
  setup::BackgroundJob<int> job;
  job.Start([](const std::atomic<bool>&) { return 42; });
  ASSERT_TRUE(Within(1000ms, [&] { return job.Ready(); }));
  EXPECT_EQ(job.Take(), 42);

  link_test::PtyGlove silent(3);  // answers nothing: a probe would take its whole second
  setup::BackgroundJob<std::vector<setup::FoundDevice>> detect;
  std::atomic<bool> done{false};
  setup::DetectOptions options;
#ifdef _WIN32
  options.devices = {"COM3", "COM40"};  // the glove's port is the COM port it is reached as
#else
  options.devices = {silent.slavePath(), silent.slavePath() + "-missing"};
#endif
  detect.Start(
      [&](const std::atomic<bool>& cancel) {
        std::vector<setup::FoundDevice> devices = setup::ListDevices(options);
        for (setup::FoundDevice& device : devices)
          if (!cancel) setup::ProbeDevice(device, &cancel);
        return devices;
      },
      [&] { done = true; });
  ASSERT_TRUE(Within(1000ms, [&] { return Received(silent.sim(), sim::Command::Start); }));
  const Clock::time_point asked = Clock::now();
  detect.Cancel();
  EXPECT_LT(Clock::now() - asked, 300ms);
  EXPECT_TRUE(done);
  EXPECT_TRUE(Within(1000ms, [&] { return Received(silent.sim(), sim::Command::Stop); }))
      << "a cancelled probe still stops the glove";
}

}  // namespace
