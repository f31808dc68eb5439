/*
 * Goes through what a run needs and prints each finding as it is met. CheckSetup passes one Report
 * through the checks in turn: the project file, each glove's port, the desktop, the sound and the
 * autostart entry. The Report's flag is the only result they share, and it decides the closing
 * line and the exit code. A failure ends at most the check that found it, so one call can show
 * several problems.
 */
#include "tools/zervo-project/check.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "glove/label_text.h"
#include "link/serial_link.h"
#include "platform/linux/desktop_backend.h"
#include "platform/probes.h"
#include "platform/serial_port.h"
#include "tools/zervo-project/autostart.h"
#include "tools/zervo-project/device_access.h"

namespace {

namespace fs = std::filesystem;

// Only Fail() sets the flag and nothing clears it, so a later Ok() cannot hide an earlier failure,
// and warnings alone still end in exit code 0.
class Report {
 public:
  void Ok(const std::string& what) { std::printf("ok    %s\n", what.c_str()); }
  void Fail(const std::string& what, const std::string& fix) {
    std::printf("FAIL  %s\n      fix: %s\n", what.c_str(), fix.c_str());
    failed_ = true;
  }
  void Warn(const std::string& what, const std::string& note) {
    std::printf("warn  %s\n      %s\n", what.c_str(), note.c_str());
  }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// Prints one line, for the first that holds: missing, unreadable, damaged, empty, whole. The two
// tests of `state` come first because the rest needs a file that could be read.
void CheckProjectFile(const Project& project, const Project::FileState& state, Report& report) {
  const std::string file = "project file " + Project::FileName();
  if (state.read == platform::ReadResult::kMissing) {
    report.Fail(file + ": not found",
                "find the glove with zervo-project detect and register it with the "
                "zervo-project add that it prints");
    return;
  }
  if (state.read == platform::ReadResult::kFailed) {
    report.Fail(file + ": cannot be read: " + state.error,
                "give this user read and write access to it");
    return;
  }
  std::vector<std::uint8_t> bytes;
  platform::ReadFileBytes(Project::FileName(), bytes);
  // The gloves that were read are serialized again, and the length of that is taken as the place
  // where the reader stopped: with 600 bytes for the gloves and 1000 in the file, the report says
  // byte 600 of 1000. Only lengths are compared, so this relies on Serialize() giving the gloves
  // as many bytes as they take in the file.
  const std::size_t used = Project::Serialize(project.gloves).size();
  // A file under 4 bytes that gave no glove is not called damaged; it goes on to the report of no
  // gloves.
  if (used != bytes.size() && !(project.gloves.empty() && bytes.size() < 4)) {
    report.Fail(file + ": damaged: the reader stopped at byte " + std::to_string(used) + " of " +
                    std::to_string(bytes.size()) + ", after " +
                    std::to_string(project.gloves.size()) + " whole gloves",
                "remove the damaged file's last gloves and add them again (a save through "
                "zervo-project keeps only the whole gloves)");
    return;
  }
  if (project.gloves.empty()) {
    report.Fail(file + ": holds no gloves",
                "register one: zervo-project detect, then the add "
                "that it prints");
    return;
  }
  report.Ok(file + ": read whole, " + std::to_string(project.gloves.size()) +
            (project.gloves.size() == 1 ? " glove" : " gloves"));
}

// How the port's name leads to its device, for the user: "COM3 -> link -> device".
std::string Chain(const std::string& port, const std::string& device) {
  std::string text = port + " -> " + device;
  // symlink_status() looks at the link itself, so a link whose target is gone is still shown with
  // that target. The error code keeps a failed lookup from throwing, which would cut the check
  // short. Only one link is followed, even where its target is another link.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(device, ec)))
    text += " -> " + fs::read_symlink(device, ec).string();
  return text;
}

void CheckGlovePort(const DataGlove& glove, Report& report) {
  const std::string port = "COM" + std::to_string(glove.comport);
  const std::string device = platform::ResolvePortDevice(SerialLink::PortName(glove.comport));
  const std::string what = "glove " + std::to_string(glove.id) + " \"" +
                           LabelText(glove.label).utf8_str().data() + "\": " + Chain(port, device);
  // For the cases where the port may lead to the wrong place. A device without permission or in
  // use gets a fix of its own, as the port may well be right there.
  const std::string relink =
      "point the port at the glove's device: zervo-project detect, then "
      "zervo-project add with --port " +
      std::to_string(glove.comport) + " --device DEVICE";
  DeviceAccess access = OpenDevice(device);
  switch (access.kind) {
    case DeviceAccess::kOpened:
      // Given back at once: the check needs only to know that the device opens.
      CloseDevice(access);
      report.Ok(what + ": a terminal that this user can open for reading and writing");
      break;
    case DeviceAccess::kMissing:
      report.Fail(what + ": no such device (" + access.reason + ")",
                  "plug the glove in; or " + relink);
      break;
    case DeviceAccess::kNoPermission:
      report.Fail(what + ": this user may not open it (" + access.reason + ")",
                  PermissionFix(device));
      break;
    case DeviceAccess::kHeld:
      report.Fail(what + ": held by another program (" + access.reason + ")",
                  "end the program that uses it (a terminal program, or a run of this one)");
      break;
    case DeviceAccess::kNotTerminal:
      report.Fail(what + ": not a terminal, so no serial device (" + access.reason + ")", relink);
      break;
    case DeviceAccess::kFailed:
      report.Fail(what + ": cannot be opened (" + access.reason + ")", relink);
      break;
  }
}

// The desktop that a run drives, by the back end that a run would choose here.
void CheckDesktop(Report& report) {
  const platform::DesktopBackend backend = platform::SystemDesktopBackend();
  std::string detail;
  // On X11 this one probe settles the matter; the virtual mouse and the screen saver service are
  // checked only for the other back ends.
  if (backend == platform::DesktopBackend::X11) {
    if (platform::ProbeDesktop(detail))
      report.Ok("desktop: " + detail);
    else
      report.Fail("desktop: " + detail,
                  "start the program inside the desktop session, where DISPLAY names the X "
                  "display (the X server needs its XTest extension, which Xorg and Xvfb have)");
    return;
  }
  // A Wayland session or the console: the kernel's virtual mouse, and the screen saver held
  // off over the session bus.
  if (platform::ProbeUinput(detail))
    report.Ok("desktop: the virtual mouse, through /dev/uinput");
  else
    report.Fail(
        "desktop: a run here moves the pointer through /dev/uinput, which this user "
        "cannot open (" +
            detail + ")",
        "install the udev rule 60-trevani-uinput.rules and load the uinput module (see "
        "the README, \"Wayland desktops and the console\"); or, in an X11 session, "
        "TREVANI_DESKTOP=x11");
  // None of these answers counts as a failure: on a console with the virtual mouse but no session
  // bus, the desktop is ok, this is a warning, and the exit code can still be 0.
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
  }
}

// Only an entry that names a glove which the project lacks is a failure: with gloves 1 and 2, an
// entry for 4 prints FAIL. No entry at all is ok, and one without a glove id is a warning.
void CheckAutostart(const Project& project, Report& report) {
  const std::optional<AutostartEntry> entry = ReadAutostart();
  if (!entry) {
    report.Ok("autostart: off (zervo-project autostart ID starts trevani at login)");
    return;
  }
  if (!entry->gloveId) {
    report.Warn("autostart: " + entry->where + " runs " + entry->command,
                "it starts no glove's run: zervo-project autostart ID makes it do so");
    return;
  }
  const std::string what = "autostart: trevani --start " + std::to_string(*entry->gloveId) +
                           " at login (" + entry->where + ")";
  if (project.GetGlove(*entry->gloveId))
    report.Ok(what);
  else
    report.Fail(what + ", and the project has no such glove",
                "zervo-project autostart ID with the id of a glove in zervo-project list, or "
                "zervo-project autostart --off");
}

void CheckSound(Report& report) {
  std::string detail;
  if (platform::ProbeSoundDevice(detail))
    report.Ok("sound: " + detail);
  else
    report.Warn("sound: " + detail,
                "the run works without it, only the tones at its start and end are not heard");
}

}  // namespace

int CheckSetup(const Project& project, const Project::FileState& state) {
  Report report;
  CheckProjectFile(project, state, report);
  // Reached after a failed file check too, so the whole gloves read before the damage still have
  // their ports checked.
  for (std::size_t i = 0; i < project.gloves.size(); ++i) CheckGlovePort(project.gloves[i], report);
  CheckDesktop(report);
  CheckSound(report);
  CheckAutostart(project, report);
  // The chosen text is itself the format, so a percent sign added to either must be doubled.
  std::printf(report.failed() ? "\nSomething above needs fixing before a run.\n"
                              : "\nAll set: start trevani, choose the glove and press Start.\n");
  return report.failed() ? 1 : 0;
}
