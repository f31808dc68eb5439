/*
 * Builds the port sentences; the silent time follows the link's read total, 4000 ms / 1000 giving
 * 4 by whole-number division.
 */
#include "link/port_texts.h"

#include "link/serial_link.h"

std::string PortNotOpenedText(std::int32_t comport, const std::string& reason) {
  return "COM" + std::to_string(comport) + " did not open (" + reason + ")";
}

std::string GloveSilentText(std::int32_t comport) {
  return "The glove on COM" + std::to_string(comport) + " sent nothing for " +
         std::to_string(SerialLink::kReadTotalMs / 1000) + " seconds";
}
