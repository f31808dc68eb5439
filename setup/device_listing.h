// What detect needs from the system beside the port: the devices to look at and which port
// numbers are taken already. One source file per system; the probing around them is shared.
#pragma once

#include <cstdint>
#include <set>

#include "glove/project.h"
#include "setup/detect.h"

namespace setup {

// The port numbers that the system gives away already, beside the project's gloves: on Linux
// those of the port links; none on Windows, where a port number is the system's own COM port.
std::set<std::int32_t> PortsTaken();

// The port to register an answered device on, when it has one of its own (Windows: COMn is
// port n, unless a glove of the project uses it already); 0 where the port is chosen freely.
std::int32_t OwnPortToRegister(const Project& project, const FoundDevice& device);

}  // namespace setup
