#include "glove/data_glove.h"

#include <algorithm>
#include <cstring>

namespace {

// Average of `window` samples of one channel, accumulated in 32-bit floats: the running sum is
// rounded after each addition, then the quotient.
float Average(const std::int32_t* history, int stride, int channel, int window) {
  float sum = 0.0f;
  for (int s = 0; s < window; ++s) sum += static_cast<float>(history[s * stride + channel]);
  return sum / static_cast<float>(window);
}

// The 32-bit difference as the original integer arithmetic gives it, without the undefined
// behaviour of a signed overflow on limits read from a damaged file.
std::int32_t WrappingDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

DataGlove::DataGlove() { Reset(); }

DataGlove::DataGlove(const DataGlove& other) { *this = other; }

DataGlove& DataGlove::operator=(const DataGlove& other) {
  if (this == &other) return *this;
  label = other.label;
  id = other.id;
  comport = other.comport;
  type = other.type;
  sampling.store(other.sampling.load());
  calibrating = other.calibrating;
  std::copy(std::begin(other.fmin), std::end(other.fmin), fmin);
  std::copy(std::begin(other.fmax), std::end(other.fmax), fmax);
  std::copy(std::begin(other.flex), std::end(other.flex), flex);
  std::copy(std::begin(other.angle), std::end(other.angle), angle);
  std::copy(std::begin(other.deviation), std::end(other.deviation), deviation);
  window = other.window;
  std::copy(std::begin(other.fingerHistory), std::end(other.fingerHistory), fingerHistory);
  std::copy(std::begin(other.axisHistory), std::end(other.axisHistory), axisHistory);
  return *this;
}

bool DataGlove::Reset() {
  window = kWindow;
  sampling = false;
  calibrating = false;
  for (int f = 0; f < kFingers; ++f) {
    fmin[f] = 0;
    fmax[f] = 1024;
    flex[f] = 0.0f;
  }
  std::fill(std::begin(angle), std::end(angle), 0.0f);
  std::fill(std::begin(deviation), std::end(deviation), 0.0f);
  std::fill_n(fingerHistory, kClearedSamples * kFingers, 0);
  std::fill_n(axisHistory, kClearedSamples * kAxes, 0);
  return true;
}

void DataGlove::ProcessPacket(const std::uint8_t* payload) {
  // Shift one sample towards the start; slot `window` (always zero) moves into the newest slot
  // until the new sample overwrites it.
  std::memmove(fingerHistory, fingerHistory + kFingers, sizeof(std::int32_t) * kFingers * window);
  std::memmove(axisHistory, axisHistory + kAxes, sizeof(std::int32_t) * kAxes * window);

  std::int32_t* fingers = fingerHistory + (window - 1) * kFingers;
  for (int f = 0; f < kFingers; ++f)
    fingers[f] = payload[6 + 2 * f] + (payload[7 + 2 * f] & 0x03) * 256;

  // One's-complement little-endian words: 00 00 and FF FF both read as 0.
  std::int32_t* axes = axisHistory + (window - 1) * kAxes;
  for (int a = 0; a < kAxes; ++a) {
    std::int32_t v = payload[2 * a] + (payload[2 * a + 1] & 0x7F) * 256;
    if (payload[2 * a + 1] & 0x80) v -= 0x7FFF;
    axes[a] = v;
  }
  Update();
}

void DataGlove::Update() {
  float media[kFingers];
  for (int f = 0; f < kFingers; ++f) media[f] = Average(fingerHistory, kFingers, f, window);

  for (int f = 0; f < kFingers; ++f) {
    if (calibrating) {
      if (static_cast<double>(fmin[f]) > media[f]) fmin[f] = static_cast<std::int32_t>(media[f]);
      if (static_cast<double>(fmax[f]) < media[f]) fmax[f] = static_cast<std::int32_t>(media[f]);
    }
    // IEEE division: equal limits give an infinity, or not-a-number at the limit itself.
    const double range = static_cast<double>(WrappingDifference(fmax[f], fmin[f]));
    flex[f] = static_cast<float>(((static_cast<double>(media[f]) - fmin[f]) * 100.0) / range);
  }

  for (int a = 0; a < kAxes; ++a) media[a] = Average(axisHistory, kAxes, a, window);
  angle[0] = static_cast<float>((static_cast<double>(media[0]) * 180.0) / 32767.0);
  angle[1] = static_cast<float>((static_cast<double>(media[1]) * 180.0) / 32767.0);

  const std::int32_t* newest = axisHistory + (window - 1) * kAxes;
  for (int a = 0; a < kAxes; ++a)
    deviation[a] = static_cast<float>(2.0 * (static_cast<double>(media[a]) - newest[a]) / 32767.0);
}
