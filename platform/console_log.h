// Where the toolkit's log goes: its verbose notes (--verbose) to standard error, each line with
// the program's name, never into a box that waits for a click; errors and warnings to the boxes
// as before; the toolkit's own debug messages only into the trace.
//
// Threading: GUI thread, once, after the toolkit has started and before anything is logged.
#pragma once

namespace platform {

void SendVerboseLogToTheConsole(const char* program);

}  // namespace platform
