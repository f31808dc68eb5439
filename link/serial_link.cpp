/*
 * Takes the glove's port through opening, line set-up, packet reads and closing. OpenPort and
 * TryOpenPort share Open, which records the port's name, while ReopenPort goes back to the device
 * through the port itself and uses that name for the trace only. A port that has opened then
 * passes through Settle, so each opening starts with the same time-outs and a packet count of
 * zero.
 */
#include "link/serial_link.h"

#include <wx/intl.h>

#include <cstdio>

#include "glove/data_glove.h"
#include "link/packet_framing.h"
#include "platform/messages.h"
#include "platform/trace.h"

std::string SerialLink::PortName(int comport) {
  char name[32];
  std::snprintf(name, sizeof name, comport >= 10 ? "//./COM%d" : "COM%d", comport);
  return name;
}

SerialLink::Opening SerialLink::Open(const DataGlove& glove) {
  name_ = PortName(glove.comport);
  const std::string& name = name_;
  if (!port_.Open(name)) {
    platform::Trace("cannot open %s: %s", name.c_str(), port_.LastError().c_str());
    return Opening::CannotOpen;
  }
  return Settle(name) ? Opening::Ready : Opening::CannotSet;
}

bool SerialLink::Settle(const std::string& name) {
  packets_ = 0;
  // This also puts the read total back to kReadTotalMs, so a shorter one from SetReadTotal has to
  // be set again after an opening.
  if (!port_.Configure() || !port_.SetTimeouts(kReadIntervalMs, kReadTotalMs)) {
    platform::Trace("cannot set %s: %s", name.c_str(), port_.LastError().c_str());
    // Release the port: nothing else would close it before the program ends, and every later
    // run on it would fail to open it.
    port_.Close();
    return false;
  }
  return true;
}

bool SerialLink::OpenPort(const DataGlove& glove) {
  switch (Open(glove)) {
    case Opening::Ready:
      return true;
    case Opening::CannotOpen:
      messages_.Show(wxGetTranslation("Warning: Cannot open selected comport"));
      return false;
    case Opening::CannotSet:
      messages_.Show(wxGetTranslation("Warning: Cannot set selected comport"));
      return false;
  }
  return false;
}

bool SerialLink::TryOpenPort(const DataGlove& glove) { return Open(glove) == Opening::Ready; }

bool SerialLink::ReopenPort() { return port_.Reopen() && Settle(name_); }

void SerialLink::SetReadTotal(int totalMs) { port_.SetTimeouts(kReadIntervalMs, totalMs); }

bool SerialLink::PacketWaiting() const {
  // 3 header bytes and 17 of payload make 20: with 19 buffered this is false. Only the amount is
  // tested, not whether the bytes begin with a header.
  return port_.Buffered() >= sizeof kPacketHeader + DataGlove::kPayloadSize;
}

void SerialLink::SendCommand(const char* command) {
  // Four bytes go out whatever the string's length, without its closing zero, so `command` must
  // hold at least four.
  port_.Write(reinterpret_cast<const std::uint8_t*>(command), 4);
}

namespace {

// The glove's port as the framing's byte source, with the port's time-outs.
class PortSource : public ByteSource {
 public:
  explicit PortSource(platform::SerialPort& port) : port_(port) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    return port_.Read(buffer, count);
  }

 private:
  platform::SerialPort& port_;
};

}  // namespace

void SerialLink::ReadPacket(DataGlove& glove) {
  PortSource source(port_);
  if (ReadFramedPacket(source, glove)) ++packets_;
}

void SerialLink::ClosePort() { port_.Close(); }
