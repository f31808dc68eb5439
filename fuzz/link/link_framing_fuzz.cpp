// Feeds an arbitrary byte stream through the packet framing into a glove record, the way the
// sampling worker does (ReadPacket again and again until the line has nothing more), and checks
// each call against the framing rules written out once more by hand: which bytes a call
// consumes and which payload, if any, reaches the glove. Also checks what any payload may do to
// the glove's values.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "glove/data_glove.h"
#include "link/packet_framing.h"

namespace {

// The stream as a line would deliver it: all of it at once, then silence (every read after the
// end times out with what it had).
class BufferSource : public ByteSource {
 public:
  BufferSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t n = count < size_ - used_ ? count : size_ - used_;
    std::memcpy(buffer, data_ + used_, n);
    used_ += n;
    return n;
  }
  std::size_t used() const { return used_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// One call by the rules: returns where the next call starts, and the payload it delivers.
std::size_t ExpectedCall(const std::uint8_t* data, std::size_t size, std::size_t at,
                         const std::uint8_t** payload) {
  *payload = nullptr;
  for (std::uint8_t header : kPacketHeader) {
    if (at == size) return at;
    if (data[at++] != header) return at;
  }
  if (size - at < DataGlove::kPayloadSize) return size;
  *payload = data + at;
  return at + DataGlove::kPayloadSize;
}

bool SameRecord(const DataGlove& a, const DataGlove& b) {
  return std::memcmp(a.fingerHistory, b.fingerHistory, sizeof a.fingerHistory) == 0 &&
         std::memcmp(a.axisHistory, b.axisHistory, sizeof a.axisHistory) == 0 &&
         std::memcmp(a.flex, b.flex, sizeof a.flex) == 0 &&
         std::memcmp(a.angle, b.angle, sizeof a.angle) == 0 &&
         std::memcmp(a.deviation, b.deviation, sizeof a.deviation) == 0 &&
         std::memcmp(a.fmin, b.fmin, sizeof a.fmin) == 0 &&
         std::memcmp(a.fmax, b.fmax, sizeof a.fmax) == 0;
}

// Whatever arrives, raw values stay in range and the tilt within full scale.
bool ValuesInRange(const DataGlove& g) {
  for (int i = 0; i < g.window * DataGlove::kFingers; ++i)
    if (g.fingerHistory[i] < 0 || g.fingerHistory[i] > 1023) return false;
  for (int i = 0; i < g.window * DataGlove::kAxes; ++i)
    if (g.axisHistory[i] < -32767 || g.axisHistory[i] > 32767) return false;
  for (float angle : g.angle)
    if (!(angle >= -180.0f && angle <= 180.0f)) return false;
  for (int f = 0; f < DataGlove::kFingers; ++f)
    if (g.fmin[f] > g.fmax[f]) return false;
  return true;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DataGlove glove;
  static DataGlove model;
  glove.Reset();
  model.Reset();
  // Half of the inputs with calibration on, from a range of nothing, so that the payloads move
  // the ranges too (and flexion starts out as infinity or not-a-number).
  if (size % 2 == 1) {
    for (DataGlove* g : {&glove, &model}) {
      g->calibrating = true;
      for (int f = 0; f < DataGlove::kFingers; ++f) g->fmin[f] = g->fmax[f] = 512;
    }
  }

  BufferSource source(data, size);
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t* payload = nullptr;
    const std::size_t next = ExpectedCall(data, size, at, &payload);
    ReadFramedPacket(source, glove);
    if (payload) model.ProcessPacket(payload);
    Check(source.used() == next);
    Check(next > at);  // every call consumes something, so the loop ends
    at = next;
  }
  Check(SameRecord(glove, model));
  Check(ValuesInRange(glove));
  return 0;
}
