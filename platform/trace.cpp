#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

bool TraceEnabled() {
  static const bool enabled = std::getenv("TREVANI_TRACE") != nullptr;
  return enabled;
}

void Trace(const char* format, ...) {
  if (!TraceEnabled()) return;
  std::va_list args;
  va_start(args, format);
  std::fputs("trevani: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

void TraceRead(const char* device, const std::uint8_t* bytes, std::size_t got, std::size_t asked) {
  if (!TraceEnabled()) return;
  std::string hex;
  for (std::size_t i = 0; i < got && i < 32; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", bytes[i]);
    hex += byte;
  }
  Trace("%s: read %zu of %zu bytes:%s", device, got, asked, hex.c_str());
}

}  // namespace platform
