// Which way into the desktop a run takes, chosen once from the process's environment.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/desktop_backend.h"
#include "platform/trace.h"

namespace platform {

namespace {

bool Set(const char* value) { return value && *value; }

bool Is(const char* value, const char* expected) {
  return value && std::strcmp(value, expected) == 0;
}

}  // namespace

const char* DesktopBackendName(DesktopBackend backend) {
  return backend == DesktopBackend::X11 ? "x11" : "uinput";
}

DesktopBackend ChooseDesktopBackend(const EnvLookup& env) {
  const char* forced = env("TREVANI_DESKTOP");
  if (Is(forced, "x11")) return DesktopBackend::X11;
  if (Is(forced, "uinput")) return DesktopBackend::Uinput;
  if (Is(env("XDG_SESSION_TYPE"), "x11")) return DesktopBackend::X11;
  if (Set(env("DISPLAY")) && !Set(env("WAYLAND_DISPLAY"))) return DesktopBackend::X11;
  return DesktopBackend::Uinput;
}

DesktopBackend SystemDesktopBackend() {
  static const DesktopBackend backend = [] {
    const char* forced = std::getenv("TREVANI_DESKTOP");
    if (Set(forced) && !Is(forced, "x11") && !Is(forced, "uinput"))
      std::fprintf(stderr,
                   "trevani: TREVANI_DESKTOP=%s is neither x11 nor uinput: ignored, the session's "
                   "own kind is taken\n",
                   forced);
    const DesktopBackend chosen =
        ChooseDesktopBackend([](const char* name) { return std::getenv(name); });
    Trace("desktop: back end %s", DesktopBackendName(chosen));
    return chosen;
  }();
  return backend;
}

std::unique_ptr<Desktop> OpenSystemDesktop(std::string* problem) {
  return OpenDesktop(SystemDesktopBackend(), problem);
}

void PrepareSystemDesktop() {
  if (SystemDesktopBackend() != DesktopBackend::Uinput) return;
  // Made now, so that the desktop has picked it up by the time a run sends its first steps. A
  // failure is told to the user by the run that needs the device.
  std::string reason;
  if (!MakeVirtualMouse(reason))
    Trace("desktop: cannot make the virtual mouse: %s", reason.c_str());
}

}  // namespace platform
