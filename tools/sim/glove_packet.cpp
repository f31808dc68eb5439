/*
 * Turns tilt and bend into raw readings and packs these into the 20 bytes of a packet: 3 of
 * header, 6 for the axes, 10 for the fingers and a spare one. Values are limited on conversion and
 * again on encoding, because a RawSample can also be filled with raw numbers directly.
 */
#include "tools/sim/glove_packet.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// NaN would pass through the limits unpredictably, so it becomes 0 first. Limiting before rounding
// keeps huge values within what lround and int can hold.
int RoundWithin(double value, int low, int high) {
  if (std::isnan(value)) return 0;
  const double clamped = std::min<double>(std::max<double>(value, low), high);
  return static_cast<int>(std::lround(clamped));
}

}  // namespace

int TiltToRaw(double degrees) {
  // 90 degrees give 16383.5, which lround takes away from zero to 16384.
  return RoundWithin(degrees * kAxisFullScale / 180.0, -kAxisFullScale, kAxisFullScale);
}

// 50 percent give 512, but 100 percent give 1024 and are held at 1023, which RawToBend turns back
// into about 99.9.
int BendToRaw(double percent) { return RoundWithin(percent * 1024.0 / 100.0, 0, kFingerMax); }

double RawToTilt(int raw) { return raw * 180.0 / kAxisFullScale; }

double RawToBend(int raw) { return raw * 100.0 / 1024.0; }

void SetTilt(RawSample& sample, double x, double y) {
  sample.axes[0] = TiltToRaw(x);
  sample.axes[1] = TiltToRaw(y);
}

void SetBend(RawSample& sample, const std::array<double, 5>& percent) {
  for (std::size_t f = 0; f < percent.size(); ++f) sample.fingers[f] = BendToRaw(percent[f]);
}

std::array<std::uint8_t, 2> AxisBytes(int value) {
  // Without this limit the sum below could go negative or spill into bit 15. For -1 the sum is
  // 32766, the word 0xFFFE, and the bytes FE FF.
  value = std::min(std::max(value, -kAxisFullScale), kAxisFullScale);
  // Bit 15 set means 32767 is taken away from the lower fifteen bits.
  const unsigned word = value >= 0 ? static_cast<unsigned>(value)
                                   : 0x8000u | static_cast<unsigned>(value + kAxisFullScale);
  return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

Payload EncodePayload(const RawSample& sample, std::uint8_t spare) {
  Payload p{};
  for (int a = 0; a < 3; ++a) {
    const auto bytes = AxisBytes(sample.axes[a]);
    p[2 * a] = bytes[0];
    p[2 * a + 1] = bytes[1];
  }
  for (int f = 0; f < 5; ++f) {
    const int value = std::min(std::max(sample.fingers[f], 0), kFingerMax);
    p[6 + 2 * f] = static_cast<std::uint8_t>(value & 0xFF);
    p[7 + 2 * f] = static_cast<std::uint8_t>(value >> 8);
  }
  p[16] = spare;
  return p;
}

Packet EncodePacket(const RawSample& sample, std::uint8_t spare) {
  Packet packet{};
  std::copy(std::begin(kHeader), std::end(kHeader), packet.begin());
  const Payload payload = EncodePayload(sample, spare);
  std::copy(payload.begin(), payload.end(), packet.begin() + 3);
  return packet;
}

std::vector<std::uint8_t> PacketBytes(const RawSample& sample, std::uint8_t spare) {
  const Packet packet = EncodePacket(sample, spare);
  return std::vector<std::uint8_t>(packet.begin(), packet.end());
}

}  // namespace sim
