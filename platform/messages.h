// The message face: where the program's own failure messages reach the user.
//
// The application shows them as message boxes on the GUI thread, the tools print them on
// standard error, tests record them. Implementations say which threads may call Show.
#pragma once

#include <wx/string.h>

namespace platform {

class Messages {
 public:
  virtual ~Messages() = default;
  // Shows one message (already through the translation lookup) with caption "Message", an OK
  // button and centred placement.
  virtual void Show(const wxString& text) = 0;
  // A note that asks for no answer (a desktop notification, where the front end has them),
  // so that nobody has to click it away; shown as Show shows it unless a front end has better.
  virtual void Notify(const wxString& text) { Show(text); }
};

}  // namespace platform
