/*
 * Starts the bundle with the wxICON picture and adds the 16 pixel one.
 */
#include "resources/app_icon.h"

#include <wx/icon.h>

#include "resources/app_icon_16.xpm"
#include "resources/app_icon_32.xpm"

wxIconBundle AppIconBundle() {
  wxIconBundle icons{wxICON(APP_ICON)};
  icons.AddIcon(wxIcon(APP_ICON_16_xpm));
  return icons;
}
