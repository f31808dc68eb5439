#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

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

}  // namespace platform
