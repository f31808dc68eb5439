// The status icon as a StatusNotifierItem, through the appindicator library: it registers the
// item with the desktop's StatusNotifierWatcher and exports the menu over the session bus
// (com.canonical.dbusmenu). The toolkit's own task-bar icon speaks only the older X11 tray
// protocol on GTK, which the desktops with a tray today no longer show.
//
// The pictures are PNG files in a folder of the icon's own, which the item names as its icon
// theme path: a tray in another process reads them from there.
//
// Without a watcher the library would put an X11 tray icon in the item's place, and that path
// of it crashes once a watcher comes after all (it reads freed memory when the icon changes):
// the item's own kind of indicator goes without it, and waits for a watcher instead.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <wx/imagpng.h>

#include <set>

#include "platform/linux/session_bus.h"
#include "platform/status_icon.h"
#include "platform/trace.h"

namespace platform {
namespace {

struct WaitingIndicator {
  AppIndicator parent;
};
struct WaitingIndicatorClass {
  AppIndicatorClass parent;
};

GType WaitingIndicatorType() {
  static GType type = 0;
  if (!type) {
    const GTypeInfo info = {sizeof(WaitingIndicatorClass),
                            nullptr,
                            nullptr,
                            [](gpointer klass, gpointer) {
                              auto* indicator = static_cast<AppIndicatorClass*>(klass);
                              indicator->fallback = nullptr;
                              indicator->unfallback = nullptr;
                            },
                            nullptr,
                            nullptr,
                            sizeof(WaitingIndicator),
                            0,
                            nullptr,
                            nullptr};
    type = g_type_register_static(APP_INDICATOR_TYPE, "TrevaniWaitingIndicator", &info,
                                  static_cast<GTypeFlags>(0));
  }
  return type;
}

class IndicatorIcon : public StatusIcon {
 public:
  IndicatorIcon(const char* folder, StatusMenu menu) : folder_(folder), actions_(std::move(menu)) {
    indicator_ = APP_INDICATOR(
        g_object_new(WaitingIndicatorType(), "id", "trevani", "category", "Hardware", nullptr));
    app_indicator_set_icon_theme_path(indicator_, folder_.c_str());
    menu_ = GTK_MENU(gtk_menu_new());
    g_object_ref_sink(menu_);
    pause_ = AddItem("Pause", &actions_.pauseResume);
    stop_ = AddItem("Stop", &actions_.stop);
    AddItem("Set-up window", &actions_.setup);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
    AddItem("Quit", &actions_.quit);
    // As `shown_` has it until the first Show.
    gtk_widget_set_sensitive(GTK_WIDGET(pause_), FALSE);
    gtk_widget_set_sensitive(GTK_WIDGET(stop_), FALSE);
    gtk_widget_show_all(GTK_WIDGET(menu_));
    app_indicator_set_menu(indicator_, menu_);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  }

  ~IndicatorIcon() override {
    g_object_unref(indicator_);
    gtk_widget_destroy(GTK_WIDGET(menu_));
    g_object_unref(menu_);
    for (const std::string& name : written_) g_remove((folder_ + "/" + name + ".png").c_str());
    g_rmdir(folder_.c_str());
  }

  bool Show(const StatusLook& look) override {
    if (written_.insert(look.name).second) {
      const std::string file = folder_ + "/" + look.name + ".png";
      if (!look.picture.SaveFile(file, wxBITMAP_TYPE_PNG))
        Trace("status icon: cannot write %s", file.c_str());
    }
    if (look.name != shown_.name || look.text != shown_.text) {
      app_indicator_set_icon_full(indicator_, look.name.c_str(), look.text.c_str());
      app_indicator_set_title(indicator_, look.text.c_str());
    }
    // Only what has changed: each change goes out to the tray as a menu update.
    if (look.pauseLabel != shown_.pauseLabel)
      gtk_menu_item_set_label(pause_, look.pauseLabel.c_str());
    if (look.canPause != shown_.canPause)
      gtk_widget_set_sensitive(GTK_WIDGET(pause_), look.canPause);
    if (look.canStop != shown_.canStop) gtk_widget_set_sensitive(GTK_WIDGET(stop_), look.canStop);
    shown_ = look;
    return true;  // the item holds it, for a tray that is there or comes later
  }

 private:
  GtkMenuItem* AddItem(const char* label, std::function<void()>* action) {
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    g_signal_connect(item, "activate", G_CALLBACK(&IndicatorIcon::OnActivate), action);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    return GTK_MENU_ITEM(item);
  }

  static void OnActivate(GtkMenuItem*, gpointer data) {
    auto* action = static_cast<std::function<void()>*>(data);
    if (*action) (*action)();
  }

  std::string folder_;
  StatusMenu actions_;
  AppIndicator* indicator_ = nullptr;
  GtkMenu* menu_ = nullptr;
  GtkMenuItem* pause_ = nullptr;
  GtkMenuItem* stop_ = nullptr;
  std::set<std::string> written_;
  StatusLook shown_;
};

}  // namespace

std::unique_ptr<StatusIcon> MakeStatusIcon(const StatusLook& look, StatusMenu menu) {
  // The library registers the item over GLib's shared connection, without a limit of its own.
  if (!SharedBusUsable()) {
    Trace("no status icon: no session bus answers");
    return nullptr;
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  GError* error = nullptr;
  gchar* folder = g_dir_make_tmp("trevani-icon-XXXXXX", &error);
  if (!folder) {
    Trace("no status icon: no folder for its pictures: %s", error->message);
    g_error_free(error);
    return nullptr;
  }
  auto icon = std::make_unique<IndicatorIcon>(folder, std::move(menu));
  g_free(folder);
  icon->Show(look);
  return icon;
}

}  // namespace platform
