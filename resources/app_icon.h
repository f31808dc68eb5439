// The application icon "APP_ICON": a 32 x 32 and a 16 x 16 picture of 16 colours each.
#pragma once

#include <wx/iconbndl.h>

// The pictures as XPM data (the names that wxICON(APP_ICON) looks for on X11).
extern const char* const APP_ICON_xpm[];
extern const char* const APP_ICON_16_xpm[];

// Both sizes of "APP_ICON", for the frame; the window manager picks the size it shows.
wxIconBundle AppIconBundle();
