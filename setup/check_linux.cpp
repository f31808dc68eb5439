// What of the set-up check is Linux's own: ports that lead to devices through links, the
// desktop by the back end that a run would choose (X11, or the virtual mouse with the screen
// saver over the session bus), and the sound device.
#include <filesystem>
#include <string>

#include "platform/linux/desktop_backend.h"
#include "platform/probes.h"
#include "setup/check_report.h"

namespace setup {

namespace {

namespace fs = std::filesystem;

// The package's rule for /dev/uinput where udev reads it; empty when it is not installed.
std::string InstalledUinputRule() {
  for (const char* folder :
       {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
    const std::string rule = std::string(folder) + "/60-trevani-uinput.rules";
    std::error_code ec;
    if (fs::exists(rule, ec)) return rule;
  }
  return std::string();
}

// What gives this user the virtual mouse: the installed rule at a login at the seat, once the
// module is loaded; without the rule, the rule and the module.
std::string UinputFix() {
  const std::string x11 = "; or, in an X11 session, TREVANI_DESKTOP=x11";
  const std::string rule = InstalledUinputRule();
  if (rule.empty())
    return "install the udev rule 60-trevani-uinput.rules and load the uinput module "
           "(see " TREVANI_GUIDE ", \"Wayland desktops and the console\")" +
           x11;
  std::error_code ec;
  if (!fs::exists("/dev/uinput", ec))
    return "the uinput module is not loaded yet: the package's modules-load.d entry loads it "
           "at each boot, so start the computer again, and the installed rule " +
           rule + " then gives the device to the user logged in at the machine's seat" + x11;
  return "the installed rule " + rule +
         " gives the device to the user logged in at the machine's seat: log in there (not "
         "over ssh or su), or log out and in again" +
         x11;
}

// The desktop that a run drives, by the back end that a run would choose here.
void CheckDesktop(CheckReport& report) {
  if (platform::SystemDesktopBackend() == platform::DesktopBackend::X11) {
    CheckProbedDesktop(
        report,
        "start the program inside the desktop session, where DISPLAY names the X "
        "display (the X server needs its XTest extension, which Xorg and Xvfb have)");
    return;
  }
  std::string detail;
  // A Wayland session or the console: the kernel's virtual mouse, and the screen saver held
  // off over the session bus.
  if (platform::ProbeUinput(detail))
    report.Ok("desktop: the virtual mouse, through /dev/uinput");
  else
    report.Fail(
        "desktop: a run here moves the pointer through /dev/uinput, which this user "
        "cannot open (" +
            detail + ")",
        UinputFix());
  switch (platform::ProbeScreenSaverService(detail)) {
    case platform::ScreenSaverService::Answers:
      report.Ok("screen saver: the session's service answers; a run holds it off");
      break;
    case platform::ScreenSaverService::NoBus:
      report.Warn("screen saver: " + (detail.empty() ? std::string("no session bus") : detail),
                  "the run works, but the screen may blank while the glove is the only input");
      break;
    case platform::ScreenSaverService::NoAnswer:
      report.Warn("screen saver: the session's service does not answer (" + detail + ")",
                  "the run works, but the screen may blank while the glove is the only input");
      break;
    case platform::ScreenSaverService::Silent:
      report.Warn("screen saver: " + detail,
                  "fix: log out and in again, which starts a new session bus; until then the "
                  "run works, but the screen may blank while the glove is the only input");
      break;
  }
}

void CheckSound(CheckReport& report) {
  std::string detail;
  if (platform::ProbeSoundDevice(detail))
    report.Ok("sound: " + detail);
  else
    report.Warn("sound: " + detail,
                "the run works without it, only the tones at its start and end are not heard");
}

}  // namespace

std::string PortChain(const std::string& port, const std::string& device) {
  std::string text = port + " -> " + device;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(device, ec)))
    text += " -> " + fs::read_symlink(device, ec).string();
  return text;
}

std::string PortOpensText() { return "a terminal that this user can open for reading and writing"; }

std::string ReconnectFix(const DataGlove& glove) {
  return "point the glove's port at its device: zervo-project detect, then "
         "zervo-project edit " +
         std::to_string(glove.id) + " --device DEVICE";
}

std::string MissingPortFix(const DataGlove& glove) {
  return "plug the glove in; or " + ReconnectFix(glove);
}

void CheckDesktopLines(CheckReport& report) {
  CheckDesktop(report);
  CheckSound(report);
}

}  // namespace setup
