// Tracing for bug reports: with TREVANI_TRACE set in the environment, the platform layer says
// on standard error what it does (ports opened, bytes read, events injected).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

bool TraceEnabled();
// MinGW's "printf" is the Microsoft one, which knows no %zu; the program's stdio is the C99 one.
#if defined(__MINGW32__)
#define TREVANI_PRINTF_FORMAT gnu_printf
#else
#define TREVANI_PRINTF_FORMAT printf
#endif

void Trace(const char* format, ...) __attribute__((format(TREVANI_PRINTF_FORMAT, 1, 2)));
// "<device>: read <got> of <asked> bytes:" and the first 32 of them in hex.
void TraceRead(const char* device, const std::uint8_t* bytes, std::size_t got, std::size_t asked);

}  // namespace platform
