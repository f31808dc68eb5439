/*
 * Turns a Win32 error code into one line for the log, from the system's own message and the
 * number.
 */
#include "platform/win32/win32_error.h"

#include <windows.h>

#include <cstdio>

namespace platform {

std::string Win32ErrorText(const char* what, unsigned long code) {
  char text[512] = "";
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  // The length is 0 when the system has no message for the code; the result is then only "what:
  // error N".
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  char number[32];
  std::snprintf(number, sizeof number, "error %lu", code);
  if (message.empty()) return std::string(what) + ": " + number;
  return std::string(what) + ": " + message + " (" + number + ")";
}

}  // namespace platform
