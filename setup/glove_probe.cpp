#include "setup/device_access.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include "glove/data_glove.h"
#include "link/packet_framing.h"

namespace setup {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait of one read, so that a cancel is seen soon.
constexpr int kReadSliceMs = 50;

// The received bytes as a byte source for the program's own framing.
class BufferSource : public ByteSource {
 public:
  explicit BufferSource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    std::size_t n = 0;
    while (n < count && pos_ < bytes_.size()) buffer[n++] = bytes_[pos_++];
    return n;
  }
  bool done() const { return pos_ >= bytes_.size(); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

int ProbeGlove(platform::SerialPort& port, int windowMs, const std::atomic<bool>* cancel) {
  // What waited from before this opening is no answer; it is read and dropped, not flushed,
  // so that nothing that arrives later is taken from the line.
  port.DropWaitingInput();
  port.SetTimeouts(0, kReadSliceMs);
  std::vector<std::uint8_t> received;
  const std::uint8_t start[4] = {'s', 's', 's', 's'};
  if (port.Write(start, sizeof start) == sizeof start) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(windowMs);
    while (Clock::now() < end && !(cancel && *cancel) && !port.Gone()) {
      std::uint8_t chunk[64];
      const std::size_t n = port.Read(chunk, sizeof chunk);
      received.insert(received.end(), chunk, chunk + n);
    }
  }
  const std::uint8_t stop[4] = {'e', 'e', 'e', 'e'};
  port.Write(stop, sizeof stop);  // Close lets it go out

  // The packets that the program's own framing takes from the bytes, each whole.
  int packets = 0;
  DataGlove glove;
  glove.Reset();
  BufferSource source(received);
  while (!source.done())
    if (ReadFramedPacket(source, glove)) ++packets;
  return packets;
}

}  // namespace setup
