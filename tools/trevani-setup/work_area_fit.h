// A window or dialog made to fit the display it opens on: where its natural size is larger
// than the display's work area (a small screen, a large scale), the parts that can scroll (the
// lists, a scrolled panel) give up the difference, so that the whole window and its buttons
// stay on the screen and nothing is drawn over anything else. Where it fits, nothing changes.
//
// Threading: GUI thread only.
#pragma once

#include <wx/gdicmn.h>
#include <wx/scrolwin.h>
#include <wx/toplevel.h>

// The work area of the display that `window` (or, before it is placed, its parent) is on.
wxRect WorkAreaOf(const wxWindow* window);

// Call once the window has its sizer and has been fitted to it. A `statusLine` whose texts
// wrap is given room for three lines where the window has to be made smaller, so that a longer
// text later does not push the buttons off the screen.
void FitToWorkArea(wxTopLevelWindow* window, wxWindow* statusLine = nullptr);

// A panel for the parts of a dialog that may scroll when FitToWorkArea makes it smaller; the
// keyboard moves through its controls.
wxScrolledWindow* NewScrollingPanel(wxWindow* parent, const wxString& name);
