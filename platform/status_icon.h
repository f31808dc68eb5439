// The program's icon where the desktop has a tray, with a small menu: its picture and its
// tooltip say what the program does, its menu lets a user who has only the glove pause, resume
// and stop a run, open the set-up window and quit. Linux: a StatusNotifierItem on the session
// bus (through the appindicator library), shown by the desktop's tray when there is one. Windows:
// the notification area. Where no tray answers, nothing is shown and nothing waits.
//
// Threading: GUI thread only; the menu's actions are called from the toolkit's event loop.
#pragma once

#include <wx/image.h>

#include <functional>
#include <memory>
#include <string>

namespace platform {

// What the icon shows at one moment.
struct StatusLook {
  std::string name;        // the picture's name, one per kind of state ("trevani-paused")
  wxImage picture;         // the picture itself, square
  std::string text;        // the tooltip (and the item's title)
  std::string pauseLabel;  // the first menu item: "Pause", "Resume" or "Start"
  bool canPause = false;   // the first item may be chosen
  bool canStop = false;    // Stop may be chosen
};

struct StatusMenu {
  std::function<void()> pauseResume;
  std::function<void()> stop;
  std::function<void()> setup;
  std::function<void()> quit;
};

class StatusIcon {
 public:
  virtual ~StatusIcon() = default;
  // Shows `look` (nothing to do where it is what is shown already); false where the system's
  // tray refused it.
  virtual bool Show(const StatusLook& look) = 0;
};

// The icon with its menu, first showing `look`; null where the system can have none now (on
// Linux: no session bus that answered), the reason then in the trace.
std::unique_ptr<StatusIcon> MakeStatusIcon(const StatusLook& look, StatusMenu menu);

}  // namespace platform
