// Text from outside (a glove's label, a device's USB name, a link's target) as it goes to the
// user's terminal: control characters are shown escaped, so that a label holding an escape
// sequence cannot clear the screen, retitle the window or move the cursor.
#pragma once

#include <string>

// `utf8` with every control character (C0, DEL and the C1 range U+0080 to U+009F) and every
// byte that is no UTF-8 shown as \xNN; all else, a backslash too, stays as it is.
std::string TerminalText(const std::string& utf8);

// A label's bytes through the Windows-1252 code page (as LabelText shows them), escaped.
std::string TerminalLabel(const std::string& labelBytes);
