// The glove's packets, built from values in the user's terms: tilt in degrees, bend in percent,
// or raw readings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr std::size_t kPacketSize = 20;
constexpr std::size_t kPayloadSize = 17;
constexpr std::uint8_t kHeader[3] = {0x20, 0x0A, 0x14};
constexpr int kAxisFullScale = 32767;  // +-180 degrees
constexpr int kFingerMax = 1023;

using Packet = std::array<std::uint8_t, kPacketSize>;
using Payload = std::array<std::uint8_t, kPayloadSize>;

// One sample as the glove reads it: axes -32767 ... 32767, fingers 0 ... 1023.
struct RawSample {
  std::array<int, 3> axes{};
  std::array<int, 5> fingers{};
  bool operator==(const RawSample& other) const {
    return axes == other.axes && fingers == other.fingers;
  }
};

// The raw axis reading for a tilt: degrees x 32767 / 180, rounded, within +-32767.
int TiltToRaw(double degrees);
// The raw finger reading for a bend over the range 0 ... 1024: percent x 1024 / 100, rounded,
// within 0 ... 1023.
int BendToRaw(double percent);
double RawToTilt(int raw);
double RawToBend(int raw);

// Axes 0 and 1 from tilt angles; axis 2 stays.
void SetTilt(RawSample& sample, double x, double y);
void SetBend(RawSample& sample, const std::array<double, 5>& percent);

// The two stream bytes of an axis: the one's-complement 16-bit word, low byte first.
std::array<std::uint8_t, 2> AxisBytes(int value);
// The 17 bytes after the header; `spare` is the last byte, which the host does not read.
Payload EncodePayload(const RawSample& sample, std::uint8_t spare = 0);
// Header and payload: the 20 bytes of one packet.
Packet EncodePacket(const RawSample& sample, std::uint8_t spare = 0);
std::vector<std::uint8_t> PacketBytes(const RawSample& sample, std::uint8_t spare = 0);

}  // namespace sim
