// Where the toolkit's own texts for the user go (the command line's usage and errors): never a
// box that waits for a click, since a program started from a key or at login may have nobody at
// a pointer to click it. Linux: standard error, as the toolkit does there by itself. Windows:
// the console of the program that started this one, or standard error when that was handed
// over, and the debugger's trace.
//
// Threading: GUI thread, before the toolkit parses the command line.
#pragma once

namespace platform {

void SendToolkitTextsToTheConsole();

}  // namespace platform
