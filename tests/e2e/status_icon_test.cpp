// The status icon seen as a tray sees it: a watcher of the test's own on the test's session bus,
// the item's properties and its exported menu read over the bus, the menu's items chosen as a
// tray chooses them (a "clicked" event), while the program's own State says where the run is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "tests/e2e/glove_sample.h"
#include "tests/e2e/hands_free_fixture.h"

namespace {

using e2e::Sample;
using testing::StartsWith;

constexpr char kItem[] = "org.kde.StatusNotifierItem";
constexpr char kMenu[] = "com.canonical.dbusmenu";

// One menu item as the tray draws it.
struct MenuEntry {
  std::int32_t id = 0;
  bool enabled = true;
};

// The program's item, found through what the watcher recorded, read over a connection of the
// test's own.
class TrayItem {
 public:
  explicit TrayItem(const std::string& record) {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string line;
    while (line.empty() && std::chrono::steady_clock::now() < end) {
      std::ifstream in(record);
      std::getline(in, line);
      if (line.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto space = line.find(' ');
    if (space == std::string::npos) return;
    name_ = line.substr(0, space);
    const std::string registered = line.substr(space + 1);
    path_ = registered.rfind('/', 0) == 0 ? registered : "/StatusNotifierItem";
  }
  ~TrayItem() {
    if (bus_) g_object_unref(bus_);
  }

  bool Found() const { return !name_.empty(); }

  // A string property of the item; empty where it cannot be read.
  std::string Text(const char* property) {
    GVariant* value = Get(path_, kItem, property);
    std::string text;
    if (value && (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                  g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)))
      text = g_variant_get_string(value, nullptr);
    if (value) g_variant_unref(value);
    return text;
  }

  // The menu's items by label.
  std::map<std::string, MenuEntry> Menu() {
    std::map<std::string, MenuEntry> entries;
    GVariant* reply = Call(Text("Menu"), kMenu, "GetLayout",
                           g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (!reply) return entries;
    GVariant* root = nullptr;
    guint32 revision = 0;
    g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      MenuEntry entry;
      GVariant* props = nullptr;
      g_variant_get_child(child, 0, "i", &entry.id);
      props = g_variant_get_child_value(child, 1);
      const gchar* label = nullptr;
      gboolean enabled = TRUE;
      g_variant_lookup(props, "enabled", "b", &enabled);
      entry.enabled = enabled;
      if (g_variant_lookup(props, "label", "&s", &label)) entries[label] = entry;
      g_variant_unref(props);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(reply);
    return entries;
  }

  // Chooses the item with `label`, as a tray does on a click; false where there is none.
  bool Choose(const std::string& label) {
    const auto entries = Menu();
    const auto entry = entries.find(label);
    if (entry == entries.end()) return false;
    GVariant* reply =
        Call(Text("Menu"), kMenu, "Event",
             g_variant_new("(isvu)", entry->second.id, "clicked", g_variant_new_int32(0), 0u));
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
  }

  // The property once it reads `expected`, or what it reads after the bus's usual limit.
  std::string Await(const char* property, const std::string& expected) {
    return e2e::AwaitValue([&] { return Text(property); }, expected, 3000);
  }

 private:
  GVariant* Get(const std::string& path, const char* interface, const char* property) {
    GVariant* reply = Call(path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", interface, property));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  GVariant* Call(const std::string& path, const char* interface, const char* method,
                 GVariant* args) {
    if (!bus_ || name_.empty() || path.empty()) {
      if (args) g_variant_unref(g_variant_ref_sink(args));
      return nullptr;
    }
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus_, name_.c_str(), path.c_str(), interface, method, args,
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    if (!reply) g_error_free(error);
    return reply;
  }

  GDBusConnection* bus_ = nullptr;
  std::string name_;
  std::string path_;
};

class StatusIcon : public e2e::HandsFreeOnTheBus {
 protected:
  void SetUp() override {
    HandsFreeOnTheBus::SetUp();
    session_.WriteProject({{"e2e glove", 0, e2e::kComport}, {"not plugged in", 0, 9}});
  }

  // The desktop's tray comes: a watcher on the bus (one that takes each call and never
  // answers it, with `hung`).
  void StartTray(bool hung = false) {
    const std::string folder = session_.folder().path();
    watcher_ = std::make_unique<e2e::Program>(
        "/bin/sh",
        std::vector<std::string>{"-c", std::string("exec ") + TREVANI_STATUS_WATCHER + " " +
                                           folder + "/items" + (hung ? " --never-answer" : "") +
                                           " > " + folder + "/watcher-ready"},
        folder + "/watcher.log");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::ifstream(folder + "/watcher-ready").peek() == std::ifstream::traits_type::eof() &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  std::string Items() const { return session_.folder().path() + "/items"; }

  // A property of the program's own object as gdbus prints it ("(<false>,)").
  static std::string ProgramProperty(const std::string& name) {
    return e2e::Capture(
        "gdbus call --session --dest io.github.trevani.Trevani --object-path "
        "/io/github/trevani/Trevani --method org.freedesktop.DBus.Properties.Get "
        "io.github.trevani.Trevani " +
        name + " 2>&1");
  }

  std::unique_ptr<e2e::Program> watcher_;
};

// Through each state of a run, the program's State on the bus, and the icon's picture, title
// (the text a tray shows as the tooltip) and menu say the same; the menu's items drive the run.
TEST_F(StatusIcon, followsEachState_andItsMenuPausesResumesStopsAndQuits) {
  StartTray();
  session_.Start();
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  TrayItem item(Items());
  ASSERT_TRUE(item.Found()) << "no item registered with the watcher\n"
                            << session_.program().Stderr();
  StartStream(Sample(0, 0));

  struct Step {
    const char* what;
    std::function<bool()> act;
    const char* state;
    const char* picture;
    const char* title;  // the title starts so
    const char* first;  // the menu's first item
    bool firstEnabled;  // it may be chosen: a Start only where it knows which glove
    bool stop;          // Stop may be chosen
  };
  const Step steps[] = {
      {"at the start, two gloves and none selected", [] { return true; }, "idle", "trevani-idle",
       "Trevani: No run", "Start", false, false},
      {"started over the bus", [this] { return bus_.Call("Start", "1"); }, "running",
       "trevani-running", "Trevani: Running glove 1 on COM3", "Pause", true, true},
      {"Pause chosen", [&item] { return item.Choose("Pause"); }, "paused", "trevani-paused",
       "Trevani: Paused: glove 1 on COM3", "Resume", true, true},
      {"Resume chosen", [&item] { return item.Choose("Resume"); }, "running", "trevani-running",
       "Trevani: Running glove 1 on COM3", "Pause", true, true},
      {"Stop chosen: the glove of the run stays selected", [&item] { return item.Choose("Stop"); },
       "idle", "trevani-idle", "Trevani: No run", "Start", true, false},
      {"a glove that is not plugged in", [this] { return bus_.Call("Start", "2"); },
       "waiting for the glove", "trevani-waiting", "Trevani: Waiting for the glove on COM9",
       "Pause", true, true},
      {"Stop chosen while waiting", [&item] { return item.Choose("Stop"); }, "idle", "trevani-idle",
       "Trevani: No run", "Start", true, false},
      {"Start chosen: the selected glove waits again", [&item] { return item.Choose("Start"); },
       "waiting for the glove", "trevani-waiting", "Trevani: Waiting for the glove on COM9",
       "Pause", true, true},
      {"Pause chosen while waiting", [&item] { return item.Choose("Pause"); }, "paused",
       "trevani-paused", "Trevani: Paused: glove 2 on COM9", "Resume", true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act());
    EXPECT_EQ(bus_.AwaitState(step.state), step.state);
    EXPECT_EQ(item.Await("IconName", step.picture), step.picture);
    EXPECT_THAT(item.Text("Title"), StartsWith(step.title));
    EXPECT_EQ(item.Text("IconAccessibleDesc"), item.Text("Title"));
    EXPECT_EQ(item.Text("Status"), "Active");
    // Beside the State, what the fingers hold: nothing, with no finger map.
    EXPECT_EQ(ProgramProperty("Scrolling"), "(<false>,)\n");
    EXPECT_EQ(ProgramProperty("DragHeld"), "(<false>,)\n");
    auto menu = item.Menu();
    EXPECT_TRUE(menu.count(step.first)) << "first item " << step.first;
    EXPECT_EQ(menu[step.first].enabled, step.firstEnabled);
    EXPECT_EQ(menu["Stop"].enabled, step.stop);
    EXPECT_TRUE(menu.count("Set-up window"));
  }

  ASSERT_TRUE(item.Choose("Quit"));
  EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
}

// The menu's "Set-up window" starts the set-up program beside this one; the run goes on.
TEST_F(StatusIcon, setUpWindowChosen_startsTheSetUpProgram) {
  StartTray();
  StartOnTheGlove();
  StartStream(Sample(0, 0));
  TrayItem item(Items());
  ASSERT_TRUE(item.Found()) << session_.program().Stderr();
  ASSERT_TRUE(item.Choose("Set-up window"));
  const std::string found = e2e::Capture(
      "xdotool search --sync --onlyvisible --name '^Trevani Glove Set-up$' getwindowpid 2>&1");
  const int pid = std::atoi(found.c_str());
  ASSERT_GT(pid, 0) << found;
  EXPECT_NE(pid, session_.program().pid());
  EXPECT_EQ(bus_.State(), "running");
  kill(pid, SIGTERM);
  CloseAndEnd();
}

// No tray on the bus: the program starts and runs as ever, and its icon turns up in a tray
// that comes later.
TEST_F(StatusIcon, noTrayAtTheStart_programRuns_andTheLaterTrayGetsTheIcon) {
  const auto start = std::chrono::steady_clock::now();
  StartOnTheGlove();
  RecordProperty("start_ms_without_a_tray",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count()));
  StartStream(Sample(0, 0));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  EXPECT_TRUE(bus_.Call("Pause"));
  EXPECT_EQ(bus_.AwaitState("paused"), "paused");

  StartTray();
  TrayItem item(Items());
  ASSERT_TRUE(item.Found()) << session_.program().Stderr();
  EXPECT_EQ(item.Await("IconName", "trevani-paused"), "trevani-paused");
  ASSERT_TRUE(item.Choose("Resume"));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  CloseAndEnd();
  EXPECT_EQ(session_.program().Stderr().find("CRITICAL"), std::string::npos)
      << session_.program().Stderr();
}

}  // namespace

// A tray that takes the item's registration and never answers: nothing waits for it. The
// program starts, runs, pauses and quits in good time.
TEST_F(StatusIcon, trayThatNeverAnswers_programRunsAndEndsInGoodTime) {
  StartTray(true);
  const auto start = std::chrono::steady_clock::now();
  StartOnTheGlove();
  StartStream(Sample(0, 0));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  TrayItem item(Items());
  EXPECT_TRUE(item.Found()) << "the item asked the tray";
  EXPECT_TRUE(bus_.Call("Pause"));
  EXPECT_EQ(bus_.AwaitState("paused"), "paused");
  EXPECT_TRUE(bus_.Call("Resume"));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  CloseAndEnd();
  const auto took = std::chrono::steady_clock::now() - start;
  RecordProperty(
      "ms_start_to_end_with_a_hung_tray",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, std::chrono::seconds(20));
}
