/*
 * Tests a setup piece by piece and gathers the verdicts as lines for the user, each failure or
 * warning with advice. CheckSetup hands one Report through the checks in turn, so the lines come
 * out in the order of its calls, and a failed check does not keep the later ones from running. The
 * project and its file state come from the caller, while ports, desktop, sound and autostart are
 * probed at the moment of the call. AnyFailed then reduces the lines to one answer, in which
 * warnings do not count.
 */
#include "tools/setup/check.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "glove/label_text.h"
#include "link/serial_link.h"
#include "platform/linux/desktop_backend.h"
#include "platform/probes.h"
#include "platform/serial_port.h"
#include "tools/setup/autostart.h"
#include "tools/setup/device_access.h"

namespace setup {

namespace {

namespace fs = std::filesystem;

// Keeps the lines in the order in which the checks add them. Fail is for what makes the whole
// check fail through AnyFailed; Warn is for what a run can do without.
class Report {
 public:
  void Ok(const std::string& what) { lines_.push_back({CheckLine::kOk, what, std::string()}); }
  void Fail(const std::string& what, const std::string& fix) {
    lines_.push_back({CheckLine::kFail, what, fix});
  }
  void Warn(const std::string& what, const std::string& note) {
    lines_.push_back({CheckLine::kWarn, what, note});
  }
  // Not const, so that CheckSetup can move the lines out at the end.
  std::vector<CheckLine>& lines() { return lines_; }

 private:
  std::vector<CheckLine> lines_;
};

// Adds exactly one line. The order of the tests matters: a file that could not be read has no
// bytes to compare, and a damaged one is reported as damaged even when no glove was read from it.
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
  // The gloves in memory, written out again, take as many bytes as the reader got through, so
  // their size tells where it stopped. This holds only while the project is unchanged since it was
  // loaded. If two gloves serialize to 300 bytes and the file has 350, the line says byte 300 of
  // 350, after 2 whole gloves.
  const std::size_t used = Project::Serialize(project.gloves).size();
  // A file of fewer than 4 bytes with no gloves is not called damaged; it falls through to the
  // line for a project without gloves.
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
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still shows where it
  // points. Only one step is followed, and with the error code a missing path gives no exception,
  // just the shorter text.
  if (fs::is_symlink(fs::symlink_status(device, ec)))
    text += " -> " + fs::read_symlink(device, ec).string();
  return text;
}

// Adds one line for the glove: its port number is resolved to a device, the device is opened as a
// test, and a refusal is turned into the advice that fits its cause.
void CheckGlovePort(const DataGlove& glove, Report& report) {
  const std::string port = "COM" + std::to_string(glove.comport);
  const std::string device = platform::ResolvePortDevice(SerialLink::PortName(glove.comport));
  const std::string what = "glove " + std::to_string(glove.id) + " \"" +
                           LabelText(glove.label).utf8_str().data() + "\": " + Chain(port, device);
  const std::string relink =
      "point the port at the glove's device: zervo-project detect, then "
      "zervo-project add with --port " +
      std::to_string(glove.comport) + " --device DEVICE";
  platform::SerialPort access;
  // The opening itself is the test, so the port is really taken for a moment and given back before
  // the line is added.
  if (access.OpenDevice(device)) {
    access.Close();
    report.Ok(what + ": a terminal that this user can open for reading and writing");
    return;
  }
  const std::string reason = access.LastError();
  // No default here, so that a compiler that warns about unhandled enumerators points to this
  // switch when a new refusal is added.
  switch (access.LastRefusal()) {
    case platform::SerialPort::Refusal::kMissing:
      report.Fail(what + ": no such device (" + reason + ")", "plug the glove in; or " + relink);
      return;
    case platform::SerialPort::Refusal::kNoPermission:
      // PermissionFix looks up the group that owns this device, so it needs the resolved path and
      // not the port's name.
      report.Fail(what + ": this user may not open it (" + reason + ")", PermissionFix(device));
      return;
    case platform::SerialPort::Refusal::kHeld:
      report.Fail(what + ": held by another program (" + reason + ")",
                  "end the program that uses it (a terminal program, or a run of this one)");
      return;
    case platform::SerialPort::Refusal::kNotTerminal:
      report.Fail(what + ": not a terminal, so no serial device (" + reason + ")", relink);
      return;
    case platform::SerialPort::Refusal::kNone:
    case platform::SerialPort::Refusal::kOther:
      report.Fail(what + ": cannot be opened (" + reason + ")", relink);
      return;
  }
}

// The desktop that a run drives, by the back end that a run would choose here.
void CheckDesktop(Report& report) {
  const platform::DesktopBackend backend = platform::SystemDesktopBackend();
  std::string detail;
  // Under X11 the one probe decides, and the return skips the virtual mouse and the screen saver
  // service, which matter only to the other back ends.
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
  // Reached even when the virtual mouse failed, so this branch gives two lines. Trouble here is a
  // warning at most, because the glove still works when the screen blanks.
  switch (platform::ProbeScreenSaverService(detail)) {
    case platform::ScreenSaverService::Answers:
      report.Ok("screen saver: the session's service answers; a run holds it off");
      break;
    case platform::ScreenSaverService::NoBus:
      // The probe may leave no detail, and the line would then end after the colon.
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

// No autostart is a valid choice and counts as Ok. An entry that names no glove is a warning, and
// only an entry for a glove that the project lacks is a failure.
void CheckAutostart(const Project& project, Report& report) {
  const std::optional<AutostartEntry> entry = ReadAutostart();
  if (!entry) {
    report.Ok("autostart: off (zervo-project autostart ID starts trevani at login)");
    return;
  }
  // This test must stay ahead of the code below, which dereferences the id.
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

// Never a failure, since a run needs no sound device.
void CheckSound(Report& report) {
  std::string detail;
  if (platform::ProbeSoundDevice(detail))
    report.Ok("sound: " + detail);
  else
    report.Warn("sound: " + detail,
                "the run works without it, only the tones at its start and end are not heard");
}

}  // namespace

// `state` has to belong to the same load as `project`, because the file check compares the two.
// With a damaged file, the gloves that were read whole still get their ports checked.
std::vector<CheckLine> CheckSetup(const Project& project, const Project::FileState& state) {
  Report report;
  CheckProjectFile(project, state, report);
  for (std::size_t i = 0; i < project.gloves.size(); ++i) CheckGlovePort(project.gloves[i], report);
  CheckDesktop(report);
  CheckSound(report);
  CheckAutostart(project, report);
  // lines() returns a reference, so without the move the whole vector would be copied.
  return std::move(report.lines());
}

// False for an empty list too.
bool AnyFailed(const std::vector<CheckLine>& lines) {
  for (const CheckLine& line : lines)
    if (line.verdict == CheckLine::kFail) return true;
  return false;
}

}  // namespace setup
