// The status icon in the notification area, through the toolkit's task-bar icon: the picture
// and tooltip as shown, the menu built afresh from the latest look each time it opens.
#include <wx/menu.h>
#include <wx/taskbar.h>

#include "platform/status_icon.h"
#include "platform/trace.h"

namespace platform {
namespace {

// The ids run on from 7101 to 7104. Each ties an entry of CreatePopupMenu to its handler in the
// constructor.
enum { ID_PAUSE_RESUME = 7101, ID_STOP_RUN, ID_SETUP, ID_QUIT };

class TrayIcon : public StatusIcon, public wxTaskBarIcon {
 public:
  // The handlers are bound to the icon and not to a menu, as each opening makes a new menu.
  explicit TrayIcon(StatusMenu menu) : actions_(std::move(menu)) {
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Call(actions_.pauseResume); }, ID_PAUSE_RESUME);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Call(actions_.stop); }, ID_STOP_RUN);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Call(actions_.setup); }, ID_SETUP);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Call(actions_.quit); }, ID_QUIT);
  }
  ~TrayIcon() override { RemoveIcon(); }

  bool Show(const StatusLook& look) override {
    // Compared before `shown_` is overwritten. The picture itself is not compared, so a new
    // picture needs a new name or text to appear.
    const bool same = look.name == shown_.name && look.text == shown_.text;
    shown_ = look;
    // Labels and flags are already stored for the next menu. An icon that is not installed is
    // tried again even when the look is the same.
    if (same && IsIconInstalled()) return true;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(look.picture));
    if (SetIcon(icon, wxString::FromUTF8(look.text))) return true;
    Trace("status icon: the notification area did not take the icon");
    return false;
  }

 protected:
  // The toolkit deletes the returned menu after use.
  wxMenu* CreatePopupMenu() override {
    auto* menu = new wxMenu;
    menu->Append(ID_PAUSE_RESUME, wxString::FromUTF8(shown_.pauseLabel));
    menu->Enable(ID_PAUSE_RESUME, shown_.canPause);
    menu->Append(ID_STOP_RUN, "Stop");
    menu->Enable(ID_STOP_RUN, shown_.canStop);
    menu->Append(ID_SETUP, "Set-up window");
    menu->AppendSeparator();
    menu->Append(ID_QUIT, "Quit");
    return menu;
  }

 private:
  static void Call(const std::function<void()>& action) {
    // Calling an empty std::function would throw.
    if (action) action();
  }

  StatusMenu actions_;
  StatusLook shown_;
};

}  // namespace

std::unique_ptr<StatusIcon> MakeStatusIcon(const StatusLook& look, StatusMenu menu) {
  auto icon = std::make_unique<TrayIcon>(std::move(menu));
  icon->Show(look);
  return icon;
}

}  // namespace platform
