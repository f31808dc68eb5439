#include "link/serial_link.h"

#include <wx/intl.h>

#include <cstdio>

#include "glove/data_glove.h"
#include "platform/messages.h"
#include "platform/trace.h"

std::string SerialLink::PortName(int comport) {
  char name[32];
  std::snprintf(name, sizeof name, comport >= 10 ? "//./COM%d" : "COM%d", comport);
  return name;
}

bool SerialLink::OpenPort(const DataGlove& glove) {
  const std::string name = PortName(glove.comport);
  if (!port_.Open(name)) {
    platform::Trace("cannot open %s: %s", name.c_str(), port_.LastError().c_str());
    messages_.Show(wxGetTranslation("Warning: Cannot open selected comport"));
    return false;
  }
  if (!port_.Configure()) {
    platform::Trace("cannot set %s: %s", name.c_str(), port_.LastError().c_str());
    // Release the port: nothing else would close it before the program ends, and every later
    // run on it would fail to open it.
    port_.Close();
    messages_.Show(wxGetTranslation("Warning: Cannot set selected comport"));
    return false;
  }
  port_.SetTimeouts(kReadIntervalMs, kReadTotalMs);
  return true;
}

void SerialLink::SendCommand(const char* command) {
  port_.Write(reinterpret_cast<const std::uint8_t*>(command), 4);
}

bool SerialLink::ReadByte(std::uint8_t expected) {
  std::uint8_t byte = 0;
  return port_.Read(&byte, 1) == 1 && byte == expected;
}

void SerialLink::ReadPacket(DataGlove& glove) {
  for (std::uint8_t expected : kHeader)
    if (!ReadByte(expected)) return;
  std::uint8_t payload[DataGlove::kPayloadSize];
  if (port_.Read(payload, sizeof payload) != sizeof payload) return;
  glove.ProcessPacket(payload);
}

void SerialLink::ClosePort() { port_.Close(); }
