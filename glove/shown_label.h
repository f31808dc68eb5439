// A label as a window shows it: through the label code page, control characters shown as \xNN
// so that a label cannot reach the screen as escape sequences or as boxes.
#pragma once

#include <string>

#include <wx/string.h>

wxString ShownLabel(const std::string& bytes);
