// The keys that choose a row of a single-selection list, the same in every window: Down and Up
// select the next and the previous row, Space the current one; with no row selected or current,
// each of them selects the first. The toolkit's own list on GTK moves only its current row, which
// selects nothing when the list holds a single row.
//
// Threading: GUI thread only.
#pragma once

#include <wx/listctrl.h>

// `window` (the frame or dialog that holds `list`) takes these keys for `list` while it has the
// keyboard; all other keys go on as before. Selecting sends the list's usual selection event.
void SelectRowsByKeys(wxWindow* window, wxListCtrl* list);
