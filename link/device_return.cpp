#include "link/device_return.h"

#include "glove/data_glove.h"
#include "link/serial_link.h"
#include "platform/trace.h"

void DeviceReturn::Begin() {
  pending_ = true;
  packetsSeen_ = link_.PacketsSinceOpen();
  lastSign_ = Clock::now();
  link_.SetReadTotal(kReadTotalMs);
}

bool DeviceReturn::Settled() {
  if (!pending_) return true;
  const std::uint64_t packets = link_.PacketsSinceOpen();
  // The window is the `window` newest samples; once that many came from this opening, none of
  // the old hand is left in the averages.
  if (packets >= static_cast<std::uint64_t>(glove_.window)) {
    pending_ = false;
    link_.SetReadTotal(SerialLink::kReadTotalMs);
    platform::Trace("%llu packets since the glove's return: the pointer rules go on",
                    static_cast<unsigned long long>(packets));
    return true;
  }
  const Clock::time_point now = Clock::now();
  if (packets != packetsSeen_) {
    packetsSeen_ = packets;
    lastSign_ = now;
  } else if (now - lastSign_ >= kRestartEvery) {
    platform::Trace("no packet from the returned glove for a second: \"ssss\" again");
    link_.SendCommand("ssss");
    lastSign_ = now;
  }
  return false;
}
