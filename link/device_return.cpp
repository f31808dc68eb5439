#include "link/device_return.h"

#include <cstdint>

#include "glove/data_glove.h"
#include "link/serial_link.h"
#include "platform/trace.h"

void DeviceReturn::Begin() {
  pending_ = true;
  lastStart_ = Clock::now();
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
  // Once a packet came the glove streams: asked again, a glove that restarts its stream at each
  // "ssss" could be kept from ever sending the rest of the window.
  if (packets == 0 && Clock::now() - lastStart_ >= kRestartEvery) {
    platform::Trace("no packet from the returned glove for a second: \"ssss\" again");
    link_.SendCommand("ssss");
    lastStart_ = Clock::now();
  }
  return false;
}
