/*
 * Builds the set-up report, a list of verdict lines that each pair a trouble with its fix.
 * CheckSetup runs the steps in the order the user reads them: the project file, then for each
 * glove its port, its pointer feel and its fingers, then the desktop and the autostart entry. The
 * steps share one CheckReport that they append to, and the glove steps share one FeelStore, which
 * has to be loaded before the first of them. No step stops the later ones, so a bad project file
 * still leaves the desktop and autostart checked.
 */
#include "setup/check.h"

#include <string>
#include <utility>

#include "glove/shown_label.h"
#include "link/serial_link.h"
#include "platform/file.h"
#include "platform/probes.h"
#include "pointer/feel_store.h"
#include "setup/autostart.h"
#include "setup/check_report.h"
#include "setup/detect.h"

namespace setup {

namespace {

// Adds exactly one line, from the first test that applies. Missing and unreadable files have to be
// told first, because the damage test below compares against the file's bytes.
void CheckProjectFile(const Project& project, const Project::FileState& state,
                      CheckReport& report) {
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
  // Damage is found by size: the loaded gloves are serialized again and their length is compared
  // with the file's. If they come to 200 bytes and the file has 230, the reader stopped at byte
  // 200 and the other 30 belong to no whole glove. Only lengths are compared, so this depends on
  // Serialize writing a glove in as many bytes as the reader takes for it.
  std::vector<std::uint8_t> bytes;
  platform::ReadFileBytes(Project::FileName(), bytes);
  const std::size_t used = Project::Serialize(project.gloves).size();
  // A file of fewer than 4 bytes that gave no gloves is not called damaged. It goes on to the
  // "holds no gloves" line, whose advice to register one fits it better.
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

// Probes the glove's device and turns the state it ends in into one line. The probe opens the port
// and waits for packets, so this step takes time for each glove.
void CheckGlovePort(const DataGlove& glove, CheckReport& report) {
  const std::string port = "COM" + std::to_string(glove.comport);
  const std::string device = platform::ResolvePortDevice(SerialLink::PortName(glove.comport));
  const std::string what = "glove " + std::to_string(glove.id) + " \"" +
                           ShownLabel(glove.label).utf8_str().data() +
                           "\": " + PortChain(port, device);
  const std::string relink = ReconnectFix(glove);
  // Asked as detect asks: nothing is sent to a device that another program holds.
  FoundDevice probed;
  probed.path = device;
  ProbeDevice(probed);
  const std::string& reason = probed.reason;
  // There is no default case: a state added to DeviceState needs its own case here, or its glove
  // would get no port line at all.
  switch (probed.state) {
    case DeviceState::kAnswered:
      report.Ok(what + ": " + PortOpensText() + ", and the glove answered (" +
                std::to_string(probed.packets) + " packets in a second)");
      return;
    case DeviceState::kNoAnswer:
      report.Fail(what + ": " + PortOpensText() + ", but no glove answered \"ssss\" (" +
                      std::to_string(probed.packets) + " whole packets in a second)",
                  "switch the glove on and see that its cable is in; or " + relink);
      return;
    case DeviceState::kMissing:
      report.Fail(what + ": no such device (" + reason + ")", MissingPortFix(glove));
      return;
    case DeviceState::kNoPermission:
      report.Fail(what + ": this user may not open it (" + reason + ")", probed.fix);
      return;
    case DeviceState::kHeld:
      report.Fail(what + ": held by another program (" + reason + ")",
                  "end the program that uses it (a terminal program, or a run of this one)");
      return;
    case DeviceState::kNotTerminal:
      report.Fail(what + ": not a terminal, so no serial device (" + reason + ")", relink);
      return;
    // A device that was never probed is told like one that failed to open, so the report does not
    // pass it over in silence.
    case DeviceState::kNotProbed:
    case DeviceState::kFailed:
      report.Fail(what + ": cannot be opened (" + reason + ")", relink);
      return;
  }
}

// Which way the glove's tilt moves the pointer; a feel entry that is not in order makes it
// classic, which a run does without a word.
void CheckGloveFeel(const DataGlove& glove, const FeelStore& store, CheckReport& report) {
  // Not "glove N ..." first: that is the line of the glove's port.
  const std::string what = "pointer of glove " + std::to_string(glove.id) + " \"" +
                           ShownLabel(glove.label).utf8_str().data() + "\": moves by ";
  std::string problem;
  // A non-empty problem decides the verdict before the feel is looked at, since the pointer then
  // moves by the classic rules whatever was stored.
  const Feel feel = store.FeelOf(glove.id, &problem);
  if (!problem.empty()) {
    const std::string id = std::to_string(glove.id);
    // The fix follows how far the trouble reaches. A damaged store or one that cannot be read
    // concerns the whole file, so the advice names the file; otherwise only this glove's entry is
    // wrong, and setting it again with its id is enough.
    report.Warn(what + "the classic rules, since " + problem,
                store.damaged()
                    ? "mend " + FeelStore::FileName() +
                          " or remove it (then each glove moves by the classic rules until its "
                          "feel is set again with zervo-project feel ID)"
                : store.read() == platform::ReadResult::kFailed
                    ? "give this user read and write access to " + FeelStore::FileName()
                    : "set the values again with zervo-project feel " + id +
                          " --fitted ..., or keep the classic rules with zervo-project feel " + id +
                          " --classic");
    return;
  }
  // The substr below drops the ten characters of that prefix, because the line already says "the
  // position way". The two must change together: another prefix would leave a garbled line, and a
  // text shorter than ten characters would make substr throw.
  if (feel.position()) {
    // DescribeFeel says "position: " and the values.
    report.Ok(what + "the position way (" + DescribeFeel(feel).substr(10) + ")");
    return;
  }
  report.Ok(what + (feel.fitted() ? "the fitted motion (" + FeelValuesText(feel) + ")"
                                  : std::string("the classic rules")));
}

// What the glove's fingers do; a map that is not in order leaves the classic fingers, which a
// run uses without a word.
void CheckGloveFingers(const DataGlove& glove, const FeelStore& store, CheckReport& report) {
  const std::string what = "fingers of glove " + std::to_string(glove.id) + " \"" +
                           ShownLabel(glove.label).utf8_str().data() + "\": ";
  std::string problem;
  // When the store cannot be read, the problem is passed over here and the line at the end is
  // still added, from the map that FingersOf returned.
  const FingerMap map = store.FingersOf(glove.id, &problem);
  // An unreadable file is told once, by the pointer's line.
  if (!problem.empty() && store.read() != platform::ReadResult::kFailed) {
    const std::string id = std::to_string(glove.id);
    report.Warn(what + "the classic fingers, since " + problem,
                "set the map again with zervo-project fingers " + id +
                    " --finger N ACTION ..., or keep the classic fingers with zervo-project "
                    "fingers " +
                    id + " --classic");
    return;
  }
  report.Ok(what + (map.on ? "the finger map (" + FingerActionsText(map, glove.type) + "; " +
                                 ScrollText(map) + ")"
                           : "the classic fingers (" + FingerActionsText(map, glove.type) + ")"));
}

// Adds one line, testing in the order in which a login would come to grief: no entry, a program
// that cannot be run, no glove id, then the wrong glove. Having no entry is Ok, as autostart is
// optional.
void CheckAutostart(const Project& project, CheckReport& report) {
  const std::optional<AutostartEntry> entry = ReadAutostart();
  if (!entry) {
    report.Ok("autostart: off (zervo-project autostart ID starts trevani at login)");
    return;
  }
  // Looked up as the session looks it up at login: a program moved or removed since the entry
  // was made would start nothing, and nobody would see why.
  if (SessionProgramPath(entry->program).empty()) {
    // This only picks the wording: "trevani" was searched for on the PATH, while "/opt/trevani"
    // was tried as that one file. An empty program also ends up here, since SessionProgramPath
    // finds nothing for it.
    const bool bare = entry->program.find_first_of("/\\") == std::string::npos;
    report.Fail("autostart: " + entry->where + " runs " + entry->program +
                    (bare ? ", which is not on the PATH" : ", which does not exist or cannot run"),
                "zervo-project autostart ID again, with the zervo-project that lies beside the "
                "trevani to start; or zervo-project autostart --off");
    return;
  }
  // The program can run but its command line names no usable id, as with "trevani" alone or
  // "--start abc". That is a warning, not a failure. Returning here is also what allows the id to
  // be dereferenced below.
  if (!entry->gloveId) {
    report.Warn("autostart: " + entry->where + " runs " + entry->command,
                "it starts no glove's run: zervo-project autostart ID makes it do so");
    return;
  }
  const std::string what = "autostart: trevani --start " + std::to_string(*entry->gloveId) +
                           " at login (" + entry->where + ")";
  // An id can be given to another glove later, so finding it is not enough. An entry made for
  // glove 3 "left" fails once glove 3 is "right", while an entry that records no label is matched
  // by its id alone.
  const DataGlove* glove = project.GetGlove(*entry->gloveId);
  if (glove && AutostartNames(*entry, *glove))
    report.Ok(what);
  else if (glove)
    report.Fail(what + ", but glove " + std::to_string(glove->id) +
                    " is another glove now than the one it was made for",
                "zervo-project autostart ID with the id of the glove to start on, or "
                "zervo-project autostart --off");
  else
    report.Fail(what + ", and the project has no such glove",
                "zervo-project autostart ID with the id of a glove in zervo-project list, or "
                "zervo-project autostart --off");
}

}  // namespace

// The gloves are checked even when the file's own line is a failure, so the whole ones read from a
// damaged file still get their lines.
std::vector<CheckLine> CheckSetup(const Project& project, const Project::FileState& state) {
  CheckReport report;
  CheckProjectFile(project, state, report);
  FeelStore feel;
  feel.Load();
  for (std::size_t i = 0; i < project.gloves.size(); ++i) {
    CheckGlovePort(project.gloves[i], report);
    CheckGloveFeel(project.gloves[i], feel, report);
    CheckGloveFingers(project.gloves[i], feel, report);
  }
  CheckDesktopLines(report);
  CheckAutostart(project, report);
  return std::move(report.lines());
}

// The probe's detail goes into the line whichever way it turns out; the caller's fix is used only
// when the probe fails.
void CheckProbedDesktop(CheckReport& report, const std::string& fix) {
  std::string detail;
  if (platform::ProbeDesktop(detail))
    report.Ok("desktop: " + detail);
  else
    report.Fail("desktop: " + detail, fix);
}

// Warnings do not count, so a set-up with nothing worse than a kWarn line passes, as does an empty
// list.
bool AnyFailed(const std::vector<CheckLine>& lines) {
  for (const CheckLine& line : lines)
    if (line.verdict == CheckLine::kFail) return true;
  return false;
}

}  // namespace setup
