/*
 * Turns the list, add, edit and remove commands into calls on the setup functions and tells the
 * outcome as text and an exit status. The three commands that change the project pass a result
 * struct and an error string down. Which of these come back filled decides between a success line,
 * a "no glove with id" line and the error text. Labels go through FileLabel on their way in and
 * through TerminalLabel where they are printed.
 */
#include "tools/zervo-project/commands.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "glove/label_text.h"
#include "link/serial_link.h"
#include "platform/file.h"
#include "platform/serial_port.h"
#include "pointer/feel_store.h"
#include "setup/add_glove.h"
#include "setup/autostart.h"
#include "setup/calibration.h"
#include "setup/port_link.h"
#include "setup/remove_glove.h"
#include "tools/zervo-project/label_argument.h"
#include "tools/zervo-project/terminal_text.h"

namespace {

namespace fs = std::filesystem;

// How the user names the port: the name of its link, "COM12" also from 10 on.
std::string PortLabel(std::int32_t comport) { return "COM" + std::to_string(comport); }

// Any type other than 0 counts as left, so a stray value in the project still prints a hand.
const char* Hand(std::int32_t type) { return type != 0 ? "Left" : "Right"; }

// One "min-max" pair per finger with a space between pairs: limits of 10 to 200 and 15 to 180 on
// the first two fingers begin the text with "10-200 15-180".
std::string Ranges(const DataGlove& glove) {
  std::string text;
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    if (f) text += ' ';
    text += std::to_string(glove.fmin[f]) + "-" + std::to_string(glove.fmax[f]);
  }
  return text;
}

}  // namespace

// Only warns and never stops the command; the number handed to DamagedText is the count of gloves
// that could be read.
void WarnIfDamaged(const Project& project, const Project::FileState& state) {
  if (!state.damaged) return;
  std::fprintf(stderr, "zervo-project: warning: %s\n",
               Project::DamagedText(project.gloves.size()).c_str());
}

bool SafeToSave(const Project::FileState& state) {
  // An empty refusal is the go-ahead; anything else is the sentence shown to the user.
  const std::string refusal = setup::SaveRefusal(state);
  if (refusal.empty()) return true;
  std::fprintf(stderr, "zervo-project: %s\n", refusal.c_str());
  return false;
}

// Gloves that were loaded are listed even when the read failed, but the status is then 1, so a
// script can tell a partial list from a whole one.
int ListGloves(const Project& project, const Project::FileState& state) {
  const bool unreadable = state.read == platform::ReadResult::kFailed;
  if (unreadable)
    std::fprintf(stderr, "zervo-project: the project file could not be read: %s\n",
                 state.error.c_str());
  if (project.gloves.empty()) {
    // The "No gloves" line is held back after a failed read, because an empty list then says
    // nothing about what the file holds.
    if (!unreadable) std::printf("No gloves in %s\n", Project::FileName().c_str());
    return unreadable ? 1 : 0;
  }
  for (std::size_t i = 0; i < project.gloves.size(); ++i) {
    const DataGlove& glove = project.gloves[i];
    // The blank line goes between gloves, so there is none before the first or after the last.
    if (i) std::printf("\n");
    std::printf("Glove %d: %s\n", static_cast<int>(glove.id), TerminalLabel(glove.label).c_str());
    std::printf("  hand:    %s\n", Hand(glove.type));
    std::printf("  port:    %s -> %s\n", PortLabel(glove.comport).c_str(),
                TerminalText(setup::PortDevice(glove.comport)).c_str());
    std::printf("  fingers: %s\n", Ranges(glove).c_str());
  }
  return unreadable ? 1 : 0;
}

namespace {

// The file holds Windows-1252 bytes; a label typed on a UTF-8 terminal is converted, and one that
// is no UTF-8 at all is stored as the bytes given. Nothing, with the reason printed, when the file
// cannot hold the label as it was given.
std::optional<std::string> FileLabel(const std::string& argument) {
  const std::string given = LabelArgument(argument);
  const wxString typed = wxString::FromUTF8(given);
  // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so an empty result from a
  // non-empty argument means another encoding. The lone byte E9 decodes to nothing and makes this
  // false, while C3 A9 decodes to one character. An empty argument counts as UTF-8, since nothing
  // failed to decode.
  const bool utf8 = !typed.empty() || given.empty();
  // Only decoded text can be checked for characters the file cannot hold; raw bytes have no
  // characters to check and go on as they are.
  const std::string refusal = utf8 ? setup::LabelRefusal(typed) : std::string();
  if (!refusal.empty()) {
    std::fprintf(stderr, "zervo-project: %s; nothing was changed\n", refusal.c_str());
    return std::nullopt;
  }
  return utf8 ? LabelBytes(typed) : given;
}

}  // namespace

// The label is converted first, so a label that is refused ends the command before setup::AddGlove
// is called and the project stays as it was.
int AddGlove(Project& project, const Project::FileState& state, const Request& request) {
  const std::optional<std::string> label = FileLabel(request.label);
  if (!label) return 1;
  setup::AddRequest add;
  add.label = *label;
  add.port = request.port;
  add.type = request.type;
  add.device = request.device;
  setup::AddedGlove added;
  std::string error;
  if (!setup::AddGlove(project, state, add, added, error)) {
    // The error may be empty on failure; then nothing is printed here and only the status 1 tells
    // of it.
    if (!error.empty()) std::fprintf(stderr, "zervo-project: %s\n", error.c_str());
    return 1;
  }
  std::printf("Added glove %d: %s hand on %s\n", static_cast<int>(added.id), Hand(request.type),
              PortLabel(request.port).c_str());
  // An empty device means that no link was asked for, so nothing is said about where the port
  // points.
  if (request.device.empty()) return 0;
  const std::string port = PortLabel(request.port);
  if (!added.previous.empty())
    std::printf("%s pointed at %s before\n", port.c_str(), added.previous.c_str());
  // The target is asked of PortDevice again instead of repeating request.device, so the line shows
  // what the port stands for after the change.
  std::printf("%s is now %s\n", port.c_str(), setup::PortDevice(request.port).c_str());
  return 0;
}

// `change` is taken by value because its label is replaced here by the bytes meant for the file.
int EditGlove(Project& project, const Project::FileState& state, std::int32_t id,
              setup::EditRequest change) {
  if (change.label) {
    change.label = FileLabel(*change.label);
    // FileLabel has already printed the reason. Going on would be wrong, since a label without a
    // value is also how a request with no label change looks.
    if (!change.label) return 1;
  }
  setup::EditedGlove edited;
  std::string error;
  if (!setup::EditGlove(project, state, id, change, edited, error)) {
    // An error text takes precedence over the "no glove" line, which is printed only when there is
    // no error and the id was not found.
    if (error.empty() && !edited.found)
      std::fprintf(stderr, "zervo-project: no glove with id %d\n", static_cast<int>(id));
    else if (!error.empty())
      std::fprintf(stderr, "zervo-project: %s\n", error.c_str());
    return 1;
  }
  // Everything printed below comes from the glove after the edit, so a changed port is the one
  // named in the link lines too.
  const DataGlove& glove = edited.after;
  std::printf("Glove %d: %s, %s hand on %s\n", static_cast<int>(glove.id),
              TerminalLabel(glove.label).c_str(), Hand(glove.type),
              PortLabel(glove.comport).c_str());
  if (!change.device.empty()) {
    const std::string port = PortLabel(glove.comport);
    if (!edited.previous.empty())
      std::printf("%s pointed at %s before\n", port.c_str(), edited.previous.c_str());
    std::printf("%s is now %s\n", port.c_str(), setup::PortDevice(glove.comport).c_str());
  }
  const std::optional<AutostartEntry> entry = ReadAutostart();
  // Both tests are needed: the hint is due only if the entry matched the glove before the edit and
  // no longer does. An entry that matches neither, or still matches, gives no hint.
  if (entry && AutostartNames(*entry, edited.before) && !AutostartNames(*entry, glove))
    std::printf(
        "The autostart entry %s names the glove's old label: zervo-project autostart %d "
        "makes it anew.\n",
        entry->where.c_str(), static_cast<int>(id));
  return 0;
}

int RemoveGlove(Project& project, const Project::FileState& state, std::int32_t id) {
  // The check on the file's state is made here because setup::RemoveGlove, unlike the add and edit
  // calls, is not given the state.
  if (!SafeToSave(state)) return 1;
  setup::RemovedGlove removed;
  std::string error;
  // `done` and `error` are independent: the glove can be gone while a later step failed. Then the
  // error and the "Removed" line are both printed and the status is 1.
  const bool done = setup::RemoveGlove(project, id, removed, error);
  if (!done && !removed.found && error.empty()) {
    std::fprintf(stderr, "zervo-project: no glove with id %d\n", static_cast<int>(id));
    return 1;
  }
  if (!error.empty()) std::fprintf(stderr, "zervo-project: %s\n", error.c_str());
  if (!done) return 1;
  std::printf("Removed glove %d\n", static_cast<int>(id));
  if (removed.autostartGone)
    std::printf("The session no longer starts trevani at login on it (%s removed).\n",
                removed.autostartWhere.c_str());
  return error.empty() ? 0 : 1;
}
