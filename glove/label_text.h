// How a glove's label bytes are shown: through the Windows-1252 code page, with the bytes that
// it leaves undefined shown as their Latin-1 characters, so no label shows empty or mangled.
#pragma once

#include <string>

#include <wx/string.h>

wxString LabelText(const std::string& bytes);
