#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>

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
