// The back end a run takes, from the environment it was started in.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/linux/desktop_backend.h"

namespace {

using platform::DesktopBackend;

// One row of the table: the variables a run would be started with and the back end that must come
// out. The rows go to the chooser through a lookup function, so the test neither reads nor changes
// the real environment.
struct ChoiceCase {
  const char* what;
  // A name left out is unset, while a name mapped to "" is set but empty; the table needs both.
  std::map<std::string, std::string> env;
  DesktopBackend expected;
};

const DesktopBackend X11 = DesktopBackend::X11;
const DesktopBackend Uinput = DesktopBackend::Uinput;

TEST(DesktopChoice, fromTheEnvironment) {
  // Together the rows fix the precedence: TREVANI_DESKTOP if it is exactly "x11" or "uinput", then
  // the session type x11, then a non-empty WAYLAND_DISPLAY, then DISPLAY, else Uinput. So "X11" in
  // capitals forces nothing, and wayland-0 beside it gives Uinput.
  const ChoiceCase cases[] = {
      {"an X11 session", {{"DISPLAY", ":0"}}, X11},
      {"an X11 session that says so", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, X11},
      {"a Wayland session, with Xwayland",
       {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
       Uinput},
      {"a Wayland session without Xwayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, Uinput},
      {"the text console", {{"XDG_SESSION_TYPE", "tty"}}, Uinput},
      {"nothing at all", {}, Uinput},
      {"empty variables count as unset", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, Uinput},
      {"DISPLAY with an empty WAYLAND_DISPLAY", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", ""}}, X11},
      {"the session type x11 wins over a Wayland socket",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "x11"}},
       X11},
      {"forced to uinput in an X11 session",
       {{"DISPLAY", ":0"}, {"TREVANI_DESKTOP", "uinput"}},
       Uinput},
      {"forced to x11 in a Wayland session",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"TREVANI_DESKTOP", "x11"}},
       X11},
      {"forced to x11 with no display", {{"TREVANI_DESKTOP", "x11"}}, X11},
      {"an unknown value is ignored", {{"DISPLAY", ":0"}, {"TREVANI_DESKTOP", "wayland"}}, X11},
      {"the value is taken as written",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"TREVANI_DESKTOP", "X11"}},
       Uinput},
      {"an empty value is ignored", {{"WAYLAND_DISPLAY", "w"}, {"TREVANI_DESKTOP", ""}}, Uinput},
  };
  for (const ChoiceCase& c : cases) {
    const DesktopBackend chosen = platform::ChooseDesktopBackend([&c](const char* name) {
      const auto found = c.env.find(name);
      // Null for a missing name, as getenv answers; the pointer otherwise belongs to the row,
      // which outlives the call.
      return found == c.env.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(platform::DesktopBackendName(chosen), platform::DesktopBackendName(c.expected))
        << c.what;
  }
}

}  // namespace
