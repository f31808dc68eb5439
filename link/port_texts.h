// What a window says of a glove's port that did not open, or of a glove that sends nothing: the
// same sentence in the main window and in the set-up window, each front end adding its own fix.
#pragma once

#include <cstdint>
#include <string>

// "COM3 did not open (reason)".
std::string PortNotOpenedText(std::int32_t comport, const std::string& reason);

// "The glove on COM3 sent nothing for 4 seconds": a read time-out passed without a packet.
std::string GloveSilentText(std::int32_t comport);
