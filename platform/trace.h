// Tracing for bug reports: with TREVANI_TRACE set in the environment, the platform layer says
// on standard error what it does. TREVANI_TRACE=1 (or empty) gives the events: ports opened and
// closed, the desktop chosen, buttons, each loss and return of the glove. Any other value (2,
// or a word such as "all") adds what happens with every packet: the bytes read and each move.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The level asked for by a value of TREVANI_TRACE: 0 for none (unset), 1 for the events, 2 for
// the events with the bytes and moves.
int TraceLevelOf(const char* value);

bool TraceEnabled();
bool TraceDetailEnabled();
// MinGW's "printf" is the Microsoft one, which knows no %zu; the program's stdio is the C99 one.
#if defined(__MINGW32__)
#define TREVANI_PRINTF_FORMAT gnu_printf
#else
#define TREVANI_PRINTF_FORMAT printf
#endif

// An event, written at level 1 and above.
void Trace(const char* format, ...) __attribute__((format(TREVANI_PRINTF_FORMAT, 1, 2)));
// What comes with every packet (a move), written at level 2 only.
void TraceDetail(const char* format, ...) __attribute__((format(TREVANI_PRINTF_FORMAT, 1, 2)));
// "<device>: read <got> of <asked> bytes:" and the first 32 of them in hex; level 2 only.
void TraceRead(const char* device, const std::uint8_t* bytes, std::size_t got, std::size_t asked);

}  // namespace platform
