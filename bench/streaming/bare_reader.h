// What this machine charges for the least a reader of the glove can do: one thread that waits in
// poll() and takes each packet with one read() from a pseudo-terminal, fed at the given rate.
#pragma once

#include <cstddef>

namespace bench {

// The reader's CPU per packet in microseconds; negative when the pseudo-terminal fails.
double BareReaderUsPerPacket(std::size_t packets, double packetsPerSecond);

}  // namespace bench
