/*
 * Consumes one packet from the byte source; the glove is handed a payload only when header and
 * payload both came whole.
 */
#include "link/packet_framing.h"

#include "glove/data_glove.h"

bool ReadFramedPacket(ByteSource& source, DataGlove& glove) {
  for (std::uint8_t expected : kPacketHeader) {
    std::uint8_t byte = 0;
    if (source.Read(&byte, 1) != 1 || byte != expected) return false;
  }
  std::uint8_t payload[DataGlove::kPayloadSize];
  if (source.Read(payload, sizeof payload) != sizeof payload) return false;
  glove.ProcessPacket(payload);
  return true;
}
