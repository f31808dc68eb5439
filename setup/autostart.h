// zervo-project autostart: the session starts `trevani --start ID` at login. Linux: an XDG
// autostart entry, trevani.desktop in ${XDG_CONFIG_HOME:-$HOME/.config}/autostart. Windows: the
// value "Trevani" under the user's Run key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "glove/project.h"

struct AutostartEntry {
  std::string where;                    // the entry's file, or its registry value
  std::string command;                  // what it runs
  std::string program;                  // the program of that command line, as it names it
  std::optional<std::int32_t> gloveId;  // the glove it starts on, when it runs trevani --start
  // The label of the glove it was made for (its bytes as the project file holds them); older
  // entries do not record it.
  std::optional<std::string> gloveLabel;
};

// True when the entry starts a run on `glove` itself: its id, and its label where the entry
// records one.
bool AutostartNames(const AutostartEntry& entry, const DataGlove& glove);

// The glove that an entry's command line starts a run on: the id after its last " --start ";
// none when there is no such option or what follows is not an id trevani takes.
std::optional<std::int32_t> StartedGloveId(const std::string& command);

// The entry there now, if any.
std::optional<AutostartEntry> ReadAutostart();

// What making or removing the entry came to, for a front end to say.
struct AutostartChange {
  enum class Outcome {
    kDone,       // made, or removed
    kNoEntry,    // removing: there was none
    kNoProgram,  // making: no trevani to start (Windows, whose entry holds its absolute path)
    kFailed,     // not written, or not removed: `error` says why
  };
  Outcome outcome = Outcome::kFailed;
  std::string where;  // the entry's file, or its registry value
  std::string error;  // with kFailed, the system's reason
};

// Makes the entry that starts a run on `glove` at login, replacing one that is there.
AutostartChange SetAutostart(const DataGlove& glove);
// Removes the entry.
AutostartChange RemoveAutostart();
// Removes the entry; false, with "cannot remove" and the system's reason in `error`, when it is
// there and cannot be removed.
bool DeleteAutostart(std::string& error);

// The program that the entry starts: trevani beside the running zervo-project when it is there,
// otherwise trevani as found on the PATH at login (on Windows the absolute path of the one found
// on the PATH now, empty when there is none: the Run key holds an absolute path).
std::string TrevaniProgram();

// The file that the session would run at login for an entry's `program`: the program itself
// when it names a path, the first of that name on the PATH for a bare name, as the session's
// own autostart looks it up; empty when there is none that can be run.
std::string SessionProgramPath(const std::string& program);
