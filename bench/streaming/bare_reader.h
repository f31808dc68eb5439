// What this machine charges for the least a reader of the glove can do: one thread that waits in
// poll() and takes each packet with one read() from a pseudo-terminal, fed at the given rate;
// and the same reader when it also moves the pointer with one XTest request a packet.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

struct BareFigures {
  double cpuUs = -1;         // the reader's CPU per packet, microseconds
  double wakeMedianUs = -1;  // from the write of a packet to the reader holding it
  double moveMedianUs = -1;  // from the write of a packet to its move seen by another client
  std::vector<std::chrono::steady_clock::time_point> written;  // each packet's write
  std::vector<std::size_t> moves;  // for each move, the last packet it was made for
};

// With `move`, each packet also moves the pointer by one step on the display of DISPLAY (a
// connection of the reader's own, without Xlib). cpuUs stays negative when something fails.
BareFigures BareReader(std::size_t packets, double packetsPerSecond, bool move);

}  // namespace bench
