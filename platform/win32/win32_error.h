// The system's text for a Win32 error code, for the log.
#pragma once

#include <string>

namespace platform {

// "what: <the system's message> (error N)".
std::string Win32ErrorText(const char* what, unsigned long code);

}  // namespace platform
