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
  static constexpr int kReadIntervalMs = 100;
  static constexpr int kReadTotalMs = 4000;

  // Port warnings go to `messages`.
  explicit SerialLink(platform::Messages& messages) : messages_(messages) {}

  // "COM9" for ports below 10, "//./COM10" from 10 on.
  static std::string PortName(int comport);

  // Opens and configures the glove's port; false, after one warning, when it cannot.
  bool OpenPort(const DataGlove& glove);
  // The same opening and configuring without a message, for a run that waits for its port.
  bool TryOpenPort(const DataGlove& glove);
  // The same opening and configuring, without a message, for a glove whose device went away and
  // may be back: only the device that the last OpenPort reached, the same way (see
  // SerialPort::Reopen). False while it is not there, or something else is.
  bool ReopenPort();
  // Writes one four-byte command ("ssss", "eeee"); a failed write is not noticed.
  void SendCommand(const char* command);
  // One attempt at one packet: the header byte by byte, then the payload; a payload that came
  // whole goes to glove.ProcessPacket. Consumed bytes are not examined again.
  void ReadPacket(DataGlove& glove);
  void ClosePort();
  bool IsOpen() const { return port_.IsOpen(); }
  // The port's device went away during a read; it stays so until the port is opened again.
  bool DeviceGone() const { return port_.Gone(); }
  // A whole packet's worth of bytes came in and waits to be read.
  bool PacketWaiting() const;
  // Whole packets that went to the glove since the port was last opened.
  std::uint64_t PacketsSinceOpen() const { return packets_; }
  // The most a read may take from its start, in milliseconds (kReadTotalMs unless changed).
  void SetReadTotal(int totalMs);

  platform::SerialPort& port() { return port_; }

 private:
  enum class Opening { Ready, CannotOpen, CannotSet };
  Opening Open(const DataGlove& glove);
  // Line settings and time-outs of an opened port; closes it again when they fail.
  bool Settle(const std::string& name);

  platform::Messages& messages_;
  platform::SerialPort port_;
  std::string name_;  // of the last OpenPort
  std::uint64_t packets_ = 0;
};
