/*
 * Writes trace lines to standard error, each behind a check of a level that is taken from the
 * environment at first use and then kept for the life of the process. The variadic calls share one
 * writer; the byte dump builds its text and goes through the detail call.
 */
#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

int TraceLevel() {
  static const int level = TraceLevelOf(std::getenv("TREVANI_TRACE"));
  return level;
}

void Write(const char* format, std::va_list args) {
  std::fputs("trevani: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

}  // namespace

int TraceLevelOf(const char* value) {
  if (!value) return 0;
  // Compared as text, not as a number: "01" is not "1" and gives 2.
  if (value[0] == '\0' || std::strcmp(value, "1") == 0) return 1;
  return 2;
}

bool TraceEnabled() { return TraceLevel() >= 1; }

bool TraceDetailEnabled() { return TraceLevel() >= 2; }

void Trace(const char* format, ...) {
  if (!TraceEnabled()) return;
  std::va_list args;
  va_start(args, format);
  Write(format, args);
  va_end(args);
}

void TraceDetail(const char* format, ...) {
  if (!TraceDetailEnabled()) return;
  std::va_list args;
  va_start(args, format);
  Write(format, args);
  va_end(args);
}

void TraceRead(const char* device, const std::uint8_t* bytes, std::size_t got, std::size_t asked) {
  // Tested before the loop, so that no hex text is built for a line that would be dropped.
  if (!TraceDetailEnabled()) return;
  std::string hex;
  for (std::size_t i = 0; i < got && i < 32; ++i) {
    // Room for a space, two digits and the ending null: 10 becomes " 0A".
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", bytes[i]);
    hex += byte;
  }
  TraceDetail("%s: read %zu of %zu bytes:%s", device, got, asked, hex.c_str());
}

}  // namespace platform
