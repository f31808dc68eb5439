// A glove's port opened as the set-up tools open a device (refused while another program has
// it, its line settings put back at close) and set as a run sets it ("ssss" once it is set,
// "eeee" before it is closed), read one framed packet at a time into a glove record; every
// byte received may also go to a recording.
//
// Threading: one thread at a time, as its port.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "link/packet_framing.h"
#include "platform/serial_port.h"

class DataGlove;
namespace recording {
class Writer;
}

namespace setup {

class GloveSession {
 public:
  GloveSession() = default;
  ~GloveSession() { Close(); }
  GloveSession(const GloveSession&) = delete;
  GloveSession& operator=(const GloveSession&) = delete;

  // Opens and sets the port of `comport`, then sends "ssss". False, with what failed and the
  // system's reason in `error`.
  bool Open(std::int32_t comport, std::string& error);
  // Bytes received from now on are also written to `writer` (the caller's, kept open).
  void RecordTo(recording::Writer* writer) { writer_ = writer; }
  // One attempt at one packet; waits at most a quarter of a second for its first byte.
  bool ReadPacket(DataGlove& glove);
  // Sends "eeee" and closes the port.
  void Close();

  double SecondsSinceStart() const;
  double SecondsSinceLastByte() const;
  std::uint64_t packets() const { return packets_; }

 private:
  class Source;
  using Clock = std::chrono::steady_clock;

  platform::SerialPort port_;
  recording::Writer* writer_ = nullptr;
  Clock::time_point started_;
  Clock::time_point lastByte_;
  std::uint64_t packets_ = 0;
};

}  // namespace setup
