// A list's label whose underlined letter gives the list the keyboard, as a label's letter does
// for any other control.
#pragma once

#include <wx/stattext.h>
#include <wx/window.h>

// Alt and the underlined letter of `label` take the keyboard to `list`, in `window` (the
// frame or dialog both are in). GTK cannot do it for the toolkit's list control, which to GTK
// is a scrolled window that takes no mnemonic, so the window does it, on every system alike.
// With the list already there, the key goes on as before.
void GiveLabelsLetterTo(wxWindow* window, const wxStaticText* label, wxWindow* list);
