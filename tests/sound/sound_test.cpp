#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "tests/support/alsa_capture.h"

namespace {

using testing_support::AlsaCapture;
using testing_support::AlsaNoDevice;

TEST(Sound, beep_playsFiftyMillisecondsAtFifteenHundredHertz) {
  AlsaCapture capture;
  platform::SystemSound().Beep(1500, 50);
  const auto samples = capture.Samples();
  EXPECT_NEAR(testing_support::ToneMilliseconds(samples), 50.0, 1.0);
  EXPECT_NEAR(testing_support::ToneFrequency(samples), 1500.0, 30.0);
}

TEST(Sound, beep_withNoDevice_isSilentAndQuick) {
  AlsaNoDevice none;
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  platform::SystemSound().Beep(1500, 50);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Not a timing goal: a missing device must not turn into a wait of its own.
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace

namespace {

// Each half of the captured sound, as a tone of its own.
struct Halves {
  double first, second, milliseconds;
};
Halves Split(const std::vector<std::int16_t>& samples) {
  const std::vector<std::int16_t> first(samples.begin(), samples.begin() + samples.size() / 2);
  const std::vector<std::int16_t> second(samples.begin() + samples.size() / 2, samples.end());
  return {testing_support::ToneFrequency(first), testing_support::ToneFrequency(second),
          testing_support::ToneMilliseconds(samples)};
}

TEST(Sound, pauseAndResume_twoTonesInOneSound_fallingThenRising) {
  struct Case {
    const char* name;
    std::vector<platform::Tone> tones;
    bool rising;
  };
  const Case cases[] = {{"pause", platform::PauseTones(), false},
                        {"resume", platform::ResumeTones(), true}};
  AlsaCapture capture;  // ALSA reads its configuration once a process: one capture for all
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.tones.size(), 2u);
    platform::SystemSound().Play(c.tones);
    const Halves h = Split(capture.Samples());
    EXPECT_NEAR(h.milliseconds, c.tones[0].durationMs + c.tones[1].durationMs, 2.0)
        << "both tones, with no gap, in one open of the device";
    EXPECT_NEAR(h.first, c.tones[0].frequencyHz, 30.0);
    EXPECT_NEAR(h.second, c.tones[1].frequencyHz, 30.0);
    EXPECT_EQ(h.second > h.first, c.rising);
    // Neither is the tone of a run's start and end.
    EXPECT_GT(std::abs(h.first - 1500), 100);
    EXPECT_GT(std::abs(h.second - 1500), 100);
  }
}

}  // namespace
