/*
 * Checks how DataGlove turns raw packets into decoded samples, averages, flex percentages, angles
 * and deviations. Many tests build a payload with MakePayload, push it through ProcessPacket with
 * Feed and read the public fields; others set limits or history by hand and call Update directly.
 * The window of 10 samples runs through the expected numbers: ten equal packets make the average
 * equal to the input, while fewer on a new glove leave zeros in it.
 */
#include "glove/data_glove.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Payload = std::array<std::uint8_t, DataGlove::kPayloadSize>;

// A payload from raw values: axes as their two stream bytes, fingers as 10-bit values.
Payload MakePayload(std::array<std::uint16_t, 3> axisWords, std::array<int, 5> fingers) {
  // Bytes 0 to 5 take the three axis words and bytes 6 to 15 the five fingers, low byte first.
  // What follows stays zero.
  Payload p{};
  for (int a = 0; a < 3; ++a) {
    p[2 * a] = axisWords[a] & 0xFF;
    p[2 * a + 1] = axisWords[a] >> 8;
  }
  for (int f = 0; f < 5; ++f) {
    p[6 + 2 * f] = fingers[f] & 0xFF;
    // Two bits of the high byte are kept, so 500 (0x1F4) becomes 0xF4, 0x01, and a value of 1024
    // or more would wrap.
    p[7 + 2 * f] = (fingers[f] >> 8) & 0x03;
  }
  return p;
}

void Feed(DataGlove& glove, const Payload& p, int times = 1) {
  for (int i = 0; i < times; ++i) glove.ProcessPacket(p.data());
}

// The history is flat, oldest sample first, with five fingers to a sample. With a window of 10,
// the newest value of finger 2 is at 9 * 5 + 2 = 47.
int NewestFinger(const DataGlove& g, int f) { return g.fingerHistory[(g.window - 1) * 5 + f]; }
int NewestAxis(const DataGlove& g, int a) { return g.axisHistory[(g.window - 1) * 3 + a]; }

TEST(DataGloveReset, setsInitialStateAndKeepsIdentity) {
  DataGlove g;
  g.label = "glove";
  g.id = 4;
  g.comport = 3;
  g.type = 1;
  g.sampling = true;
  g.calibrating = true;
  g.fmin[2] = 100;
  g.fmax[2] = 900;
  // Fills the history and the averages with non-zero values, so that the zeros checked below can
  // only come from Reset.
  Feed(g, MakePayload({0x7FFF, 0, 0}, {500, 500, 500, 500, 500}), 3);

  EXPECT_TRUE(g.Reset());
  EXPECT_EQ(g.label, "glove");
  EXPECT_EQ(g.id, 4);
  EXPECT_EQ(g.comport, 3);
  EXPECT_EQ(g.type, 1);
  EXPECT_FALSE(g.sampling);
  EXPECT_FALSE(g.calibrating);
  EXPECT_EQ(g.window, 10);
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(g.fmin[f], 0);
    EXPECT_EQ(g.fmax[f], 1024);
    EXPECT_EQ(g.flex[f], 0.0f);
  }
  // Covers all 256 slots and not just the window. ASSERT stops at the first wrong slot instead of
  // reporting each one.
  for (int i = 0; i < 256 * 5; ++i) ASSERT_EQ(g.fingerHistory[i], 0) << i;
  for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(g.axisHistory[i], 0) << i;
  EXPECT_EQ(g.angle[0], 0.0f);
  EXPECT_EQ(g.deviation[0], 0.0f);
}

struct AxisCase {
  std::uint8_t low, high;
  int value;
};

class DataGloveAxisDecoding : public testing::TestWithParam<AxisCase> {};

TEST_P(DataGloveAxisDecoding, readsOnesComplementWord) {
  const AxisCase c = GetParam();
  for (int axis = 0; axis < 3; ++axis) {
    DataGlove g;
    Payload p{};
    p[2 * axis] = c.low;
    p[2 * axis + 1] = c.high;
    Feed(g, p);
    EXPECT_EQ(NewestAxis(g, axis), c.value) << "axis " << axis;
    // The untouched axes must stay zero, which shows that no axis reads its neighbour's bytes.
    for (int other = 0; other < 3; ++other)
      if (other != axis) {
        EXPECT_EQ(NewestAxis(g, other), 0);
      }
  }
}

// A word with the top bit set stands for itself minus 65535. So 0xFFFE gives -1, 0x8000 gives
// 32768 - 65535 = -32767, and 0xFFFF is a second zero.
INSTANTIATE_TEST_SUITE_P(Table, DataGloveAxisDecoding,
                         testing::Values(AxisCase{0x00, 0x00, 0}, AxisCase{0xFF, 0xFF, 0},
                                         AxisCase{0xFE, 0xFF, -1}, AxisCase{0x00, 0x80, -32767},
                                         AxisCase{0xFF, 0x7F, 32767}, AxisCase{0x01, 0x00, 1},
                                         AxisCase{0x34, 0x12, 0x1234},
                                         AxisCase{0x34, 0x92, 0x1234 - 32767}));

struct FingerCase {
  std::uint8_t low, high;
  int value;
};

class DataGloveFingerDecoding : public testing::TestWithParam<FingerCase> {};

TEST_P(DataGloveFingerDecoding, readsTenBitsAndIgnoresTheRest) {
  const FingerCase c = GetParam();
  for (int finger = 0; finger < 5; ++finger) {
    DataGlove g;
    Payload p{};
    p[6 + 2 * finger] = c.low;
    p[7 + 2 * finger] = c.high;
    Feed(g, p);
    EXPECT_EQ(NewestFinger(g, finger), c.value) << "finger " << finger;
    for (int other = 0; other < 5; ++other)
      if (other != finger) {
        EXPECT_EQ(NewestFinger(g, other), 0);
      }
  }
}

// The value is low + 256 * (high & 3): 0x2A, 0x01 gives 42 + 256 = 298, and 0x01, 0xFE gives 1 +
// 512 = 513 because the upper six bits are dropped.
INSTANTIATE_TEST_SUITE_P(Table, DataGloveFingerDecoding,
                         testing::Values(FingerCase{0xFF, 0xFF, 1023}, FingerCase{0xFF, 0x03, 1023},
                                         FingerCase{0x00, 0xFC, 0}, FingerCase{0x2A, 0x01, 298},
                                         FingerCase{0x00, 0x02, 512}, FingerCase{0x01, 0xFE, 513}));

TEST(DataGloveDecoding, byteSixteenChangesNothing) {
  Payload p = MakePayload({0x1234, 0xFEFF, 0x0080}, {1, 2, 3, 4, 5});
  DataGlove a, b;
  Feed(a, p);
  p[16] = 0xA5;
  Feed(b, p);
  // 50 finger values and 30 axis values are the ten samples of the window.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a.fingerHistory[i], b.fingerHistory[i]);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(a.axisHistory[i], b.axisHistory[i]);
  for (int f = 0; f < 5; ++f) EXPECT_EQ(a.flex[f], b.flex[f]);
}

TEST(DataGloveHistory, shiftsOldestOutAndKeepsSlotWindowZero) {
  DataGlove g;
  // Twelve packets into ten slots push samples 1 and 2 out.
  for (int v = 1; v <= 12; ++v) Feed(g, MakePayload({0, 0, 0}, {v, 0, 0, 0, 0}));
  // Ten newest samples, oldest first: 3 ... 12.
  for (int s = 0; s < 10; ++s) EXPECT_EQ(g.fingerHistory[s * 5], s + 3);
  // Slot 10 is the first one past the window, and neither the shift nor the new sample may write
  // to it.
  EXPECT_EQ(g.fingerHistory[10 * 5], 0);
  EXPECT_EQ(g.axisHistory[10 * 3], 0);
}

TEST(DataGloveAverages, zeroSlotsCountWhileTheHistoryFills) {
  DataGlove g;
  // One sample of 500 and nine zeros average 50, because the divisor is the window and not the
  // number of packets received.
  Feed(g, MakePayload({0, 0, 0}, {500, 500, 500, 500, 500}));
  for (int f = 0; f < 5; ++f) EXPECT_FLOAT_EQ(g.flex[f], 4.8828125f) << f;  // 50 * 100 / 1024

  DataGlove full;
  Feed(full, MakePayload({0, 0, 0}, {512, 512, 512, 512, 512}), 10);
  for (int f = 0; f < 5; ++f) EXPECT_EQ(full.flex[f], 50.0f) << f;
}

TEST(DataGloveAverages, oneFullScaleAxisSampleGivesEighteenDegrees) {
  DataGlove g;
  Feed(g, MakePayload({0x7FFF, 0, 0}, {0, 0, 0, 0, 0}));
  const float media = 32767.0f / 10.0f;
  EXPECT_EQ(media, 3276.7f);
  // The average 3276.7 is a tenth of full scale, hence a tenth of 180 degrees. The deviation is
  // twice the average minus the newest sample, over full scale: 2 * (3276.7 - 32767) / 32767 =
  // -1.8.
  EXPECT_EQ(g.angle[0], 18.0f);
  EXPECT_NEAR(g.deviation[0], -1.8f, 1e-6);
  // The exact comparison fixes the rounding: the average becomes a float first, the rest is
  // computed in double, and the result is rounded once more.
  EXPECT_EQ(g.deviation[0], static_cast<float>(2.0 * (static_cast<double>(media) - 32767) / 32767));
  EXPECT_EQ(g.angle[1], 0.0f);
  EXPECT_EQ(g.deviation[1], 0.0f);
  EXPECT_EQ(g.deviation[2], 0.0f);
}

TEST(DataGloveAverages, runningSumIsRoundedToFloatAfterEachAddition) {
  // Stream values keep every float sum exact, so put values in the history by hand where a
  // double sum would differ: 2^24 + 1 is not a float, so each +1 after 2^24 is lost.
  DataGlove g;
  // Written directly and followed by Update alone, since a packet would shift these values and add
  // a sample of its own.
  g.fingerHistory[0] = 16777216;
  for (int s = 1; s < 10; ++s) g.fingerHistory[s * 5] = 1;
  g.Update();
  // Float sum stays 16777216; divided by 10 and rounded: 1677721.625f. A double sum would give
  // 16777225 / 10 = 1677722.5.
  EXPECT_EQ(g.flex[0], static_cast<float>(static_cast<double>(1677721.625f) * 100.0 / 1024.0));
}

TEST(DataGloveAngles, fullScaleIsOneEightyDegrees) {
  DataGlove up, down, zero;
  Feed(up, MakePayload({0x7FFF, 0x7FFF, 0}, {0, 0, 0, 0, 0}), 10);
  // 0x8000 decodes to -32767 and not -32768, so the negative end reaches exactly -180.
  Feed(down, MakePayload({0x8000, 0x8000, 0}, {0, 0, 0, 0, 0}), 10);
  Feed(zero, MakePayload({0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0, 0, 0}), 10);
  EXPECT_EQ(up.angle[0], 180.0f);
  EXPECT_EQ(up.angle[1], 180.0f);
  EXPECT_EQ(down.angle[0], -180.0f);
  EXPECT_EQ(down.angle[1], -180.0f);
  EXPECT_EQ(zero.angle[0], 0.0f);
  EXPECT_EQ(zero.angle[1], 0.0f);
}

TEST(DataGloveDeviation, isZeroForConstantInputOnceFullAndNegativeAboveAverage) {
  DataGlove g;
  Feed(g, MakePayload({1000, 2000, 3000}, {0, 0, 0, 0, 0}), 10);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(g.deviation[a], 0.0f);
  // The window now holds nine samples of 1000 and one of 11000, which sum to 20000.
  Feed(g, MakePayload({11000, 2000, 3000}, {0, 0, 0, 0, 0}));
  // average 2000, newest 11000: 2 * (2000 - 11000) / 32767
  EXPECT_EQ(g.deviation[0], static_cast<float>(2.0 * (2000.0 - 11000.0) / 32767.0));
  EXPECT_LT(g.deviation[0], 0.0f);
}

TEST(DataGloveRanges, withoutCalibratingTheyNeverChangeAndFlexIsNotClamped) {
  DataGlove g;
  for (int f = 0; f < 5; ++f) {
    g.fmin[f] = 600;
    g.fmax[f] = 700;
  }
  // Flex is (average - fmin) * 100 / (fmax - fmin). With limits 600 and 700, an average of 1000
  // gives 400 and one of 100 gives -500.
  Feed(g, MakePayload({0, 0, 0}, {1000, 100, 650, 600, 700}), 10);
  EXPECT_EQ(g.flex[0], 400.0f);
  EXPECT_EQ(g.flex[1], -500.0f);
  EXPECT_EQ(g.flex[2], 50.0f);
  EXPECT_EQ(g.flex[3], 0.0f);
  EXPECT_EQ(g.flex[4], 100.0f);
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(g.fmin[f], 600);
    EXPECT_EQ(g.fmax[f], 700);
  }
}

// The limits of finger 0 before the update and those expected after it.
struct CalibrationCase {
  int fmin, fmax;
  int expectedMin, expectedMax;
};

class DataGloveCalibration : public testing::TestWithParam<CalibrationCase> {};

TEST_P(DataGloveCalibration, widensToTheAverageTruncated) {
  // Average 600.7 for finger 0: nine samples of 601 and one of 598 give 6007 / 10.
  const CalibrationCase c = GetParam();
  DataGlove g;
  Feed(g, MakePayload({0, 0, 0}, {598, 0, 0, 0, 0}));
  Feed(g, MakePayload({0, 0, 0}, {601, 0, 0, 0, 0}), 9);
  // The limits are set after the packets and calibrating is switched on last, so only the one
  // Update below can widen them.
  g.fmin[0] = c.fmin;
  g.fmax[0] = c.fmax;
  g.calibrating = true;
  g.Update();
  EXPECT_EQ(g.fmin[0], c.expectedMin);
  EXPECT_EQ(g.fmax[0], c.expectedMax);
  // Rounded to float as the average is, or the exact comparison of flex could miss by a last
  // digit.
  const float media = 6007.0f / 10.0f;
  const double expectedFlex =
      (static_cast<double>(media) - c.expectedMin) * 100.0 / (c.expectedMax - c.expectedMin);
  EXPECT_EQ(g.flex[0], static_cast<float>(expectedFlex)) << "the same call uses the new limits";
}

// The average 600.7 lies inside 0 to 1024, raises a maximum of 500 to 600 and lowers a minimum of
// 700 to 600. In the last row both limits move to 600, so the divisor is zero and the expected
// flex is positive infinity.
INSTANTIATE_TEST_SUITE_P(Table, DataGloveCalibration,
                         testing::Values(CalibrationCase{0, 1024, 0, 1024},
                                         CalibrationCase{0, 500, 0, 600},
                                         CalibrationCase{700, 1024, 600, 1024},
                                         CalibrationCase{700, 500, 600, 600}));

TEST(DataGloveCalibration, anAverageEqualToALimitLeavesIt) {
  DataGlove g;
  // An average of exactly 600 meets the lower limit of finger 0 and the upper limit of finger 1.
  Feed(g, MakePayload({0, 0, 0}, {600, 600, 0, 0, 0}), 10);
  g.fmin[0] = 600;
  g.fmax[1] = 600;
  g.fmin[1] = 0;
  g.calibrating = true;
  g.Update();
  EXPECT_EQ(g.fmin[0], 600);
  EXPECT_EQ(g.fmax[1], 600);
}

TEST(DataGloveFlex, equalLimitsDivideByZeroWithoutTrapping) {
  DataGlove g;
  g.fmin[0] = g.fmax[0] = 512;
  g.fmin[1] = g.fmax[1] = 100;
  g.fmin[2] = g.fmax[2] = 900;
  // Average minus limit is 0, 412 and -388, each divided by a floating-point zero: that gives NaN,
  // positive and negative infinity.
  Feed(g, MakePayload({0, 0, 0}, {512, 512, 512, 0, 0}), 10);
  EXPECT_TRUE(std::isnan(g.flex[0]));
  EXPECT_EQ(g.flex[1], std::numeric_limits<float>::infinity());
  EXPECT_EQ(g.flex[2], -std::numeric_limits<float>::infinity());
}

TEST(DataGloveFlex, extremeLimitsFromADamagedFileDoNotOverflow) {
  DataGlove g;
  // The limits differ by 4294967295, which is -1 in 32 bits. The numerator does not wrap: it is
  // 512 + 2147483648 in double.
  g.fmin[0] = std::numeric_limits<std::int32_t>::min();
  g.fmax[0] = std::numeric_limits<std::int32_t>::max();
  Feed(g, MakePayload({0, 0, 0}, {512, 0, 0, 0, 0}), 10);
  // The 32-bit difference wraps to -1, as the original integer arithmetic gives it.
  EXPECT_EQ(g.flex[0], static_cast<float>((512.0 + 2147483648.0) * 100.0 / -1.0));
}

TEST(DataGloveCopy, copiesEveryFieldIncludingTheHistory) {
  DataGlove g;
  g.label = "copy";
  g.id = 9;
  g.comport = 12;
  g.type = 1;
  g.sampling = true;
  g.fmin[3] = 10;
  g.fmax[3] = 20;
  // Gives history, flex, angle and deviation values other than zero, so a field left out of the
  // copy would show.
  Feed(g, MakePayload({0x1234, 0x8100, 7}, {1, 2, 3, 4, 5}), 4);
  DataGlove copy(g);
  DataGlove assigned;
  // Assigning to an existing object runs the assignment operator, whereas the line before the
  // declaration runs the copy constructor.
  assigned = g;
  for (const DataGlove* c : {&copy, &assigned}) {
    EXPECT_EQ(c->label, "copy");
    EXPECT_EQ(c->id, 9);
    EXPECT_EQ(c->comport, 12);
    EXPECT_EQ(c->type, 1);
    EXPECT_TRUE(c->sampling);
    EXPECT_EQ(c->fmin[3], 10);
    EXPECT_EQ(c->fmax[3], 20);
    for (int i = 0; i < DataGlove::kHistorySamples * 5; ++i)
      ASSERT_EQ(c->fingerHistory[i], g.fingerHistory[i]);
    for (int i = 0; i < DataGlove::kHistorySamples * 3; ++i)
      ASSERT_EQ(c->axisHistory[i], g.axisHistory[i]);
    for (int f = 0; f < 5; ++f) EXPECT_EQ(c->flex[f], g.flex[f]);
    EXPECT_EQ(c->angle[0], g.angle[0]);
    EXPECT_EQ(c->deviation[1], g.deviation[1]);
  }
}

}  // namespace
