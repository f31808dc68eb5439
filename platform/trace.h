// Tracing for bug reports: with TREVANI_TRACE set in the environment, the platform layer says
// on standard error what it does (ports opened, bytes read, events injected).
#pragma once

namespace platform {

bool TraceEnabled();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
