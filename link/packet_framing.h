// Framing of the glove's stream: the three header bytes one at a time, then the payload.
//
// Threading: no state of its own; the byte source and the glove belong to the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>

class DataGlove;

// Where the framing reads from: the glove's port, or a buffer when the framing is fuzzed.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Blocks until `count` bytes came or the source's time-outs ended the read; returns the
  // bytes delivered (fewer than asked for after a time-out or a failure).
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
};

constexpr std::uint8_t kPacketHeader[3] = {0x20, 0x0A, 0x14};

// One attempt at one packet: each header byte is read and tested on its own, and the attempt
// ends at the first one that is missing or wrong (that byte is consumed and not looked at
// again); then the 17-byte payload, which goes to glove.ProcessPacket when it came whole.
// True when a payload went to the glove.
bool ReadFramedPacket(ByteSource& source, DataGlove& glove);
