// The glove's serial link: opens and configures its port, sends the two stream commands and
// reads one framed packet at a time into the glove record.
//
// Threading: used by the sampling worker's thread only, which holds the port for one run.
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial_port.h"

class DataGlove;
namespace platform {
class Messages;
}

class SerialLink {
 public:
  static constexpr std::uint8_t kHeader[3] = {0x20, 0x0A, 0x14};
  static constexpr int kReadIntervalMs = 100;
  static constexpr int kReadTotalMs = 4000;

  // Port warnings go to `messages`.
  explicit SerialLink(platform::Messages& messages) : messages_(messages) {}

  // "COM9" for ports below 10, "//./COM10" from 10 on.
  static std::string PortName(int comport);

  // Opens and configures the glove's port; false, after one warning, when it cannot.
  bool OpenPort(const DataGlove& glove);
  // Writes one four-byte command ("ssss", "eeee"); a failed write is not noticed.
  void SendCommand(const char* command);
  // One attempt at one packet: the header byte by byte, then the payload; a payload that came
  // whole goes to glove.ProcessPacket. Consumed bytes are not examined again.
  void ReadPacket(DataGlove& glove);
  void ClosePort();

  platform::SerialPort& port() { return port_; }

 private:
  platform::Messages& messages_;
  platform::SerialPort port_;
};
