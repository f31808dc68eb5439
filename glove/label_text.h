// How a glove's label bytes are shown: through the Windows-1252 code page, with the bytes that
// it leaves undefined shown as their Latin-1 characters, so no label shows empty or mangled.
#pragma once

#include <string>

#include <wx/string.h>

wxString LabelText(const std::string& bytes);

// The label bytes for a text, the inverse of LabelText: each character as its Windows-1252
// byte; a character that the code page lacks becomes '?'.
std::string LabelBytes(const wxString& text);

// The characters of `text` that LabelBytes cannot write (it would write '?' for them), each
// once, in the order they come.
wxString CharactersLabelsLack(const wxString& text);
