#include "setup/glove_session.h"

#include "glove/data_glove.h"
#include "link/serial_link.h"
#include "setup/glove_recording.h"

namespace setup {

namespace {

// The longest wait for a packet's first byte: short, so that keys and the view stay lively
// while the glove is silent.
constexpr int kFirstByteMs = 250;

}  // namespace

// The port as the framing's byte source, noting when bytes came and recording them.
class GloveSession::Source : public ByteSource {
 public:
  explicit Source(GloveSession& session) : session_(session) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t got = session_.port_.Read(buffer, count);
    if (got > 0) {
      session_.lastByte_ = Clock::now();
      if (session_.writer_) session_.writer_->Add(session_.SecondsSinceStart(), buffer, got);
    }
    return got;
  }

 private:
  GloveSession& session_;
};

bool GloveSession::Open(std::int32_t comport, std::string& error) {
  const std::string name = SerialLink::PortName(comport);
  const std::string device = platform::ResolvePortDevice(name);
  // As the tools open every device: not one that another program has, its line put back after.
  if (!port_.OpenDevice(device, platform::SerialPort::Latency::kLow)) {
    error = "cannot open the glove's port COM" + std::to_string(comport) + " (" + device +
            "): " + port_.LastError();
    return false;
  }
  if (!port_.Configure()) {
    error = "cannot set the glove's port COM" + std::to_string(comport) + " (" + device +
            "): " + port_.LastError();
    port_.Close();
    return false;
  }
  port_.SetTimeouts(SerialLink::kReadIntervalMs, kFirstByteMs);
  started_ = lastByte_ = Clock::now();
  const std::uint8_t start[4] = {'s', 's', 's', 's'};
  port_.Write(start, sizeof start);
  return true;
}

bool GloveSession::ReadPacket(DataGlove& glove) {
  Source source(*this);
  if (!ReadFramedPacket(source, glove)) return false;
  ++packets_;
  return true;
}

void GloveSession::Close() {
  if (!port_.IsOpen()) return;
  const std::uint8_t stop[4] = {'e', 'e', 'e', 'e'};
  port_.Write(stop, sizeof stop);
  port_.Close();
}

double GloveSession::SecondsSinceStart() const {
  return std::chrono::duration<double>(Clock::now() - started_).count();
}

double GloveSession::SecondsSinceLastByte() const {
  return std::chrono::duration<double>(Clock::now() - lastByte_).count();
}

}  // namespace setup
