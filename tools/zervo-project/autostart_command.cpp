/*
 * Carries out the two autostart commands: each calls the setup code and turns the outcome it
 * returns into one printed line and an exit code. Success goes to standard output, a failure to
 * standard error with code 1.
 */
#include "tools/zervo-project/autostart_command.h"

#include <cstdio>

#include "setup/autostart.h"

int AutostartGlove(const Project& project, std::int32_t id) {
  // Looked up before SetAutostart() is called, so that an unknown id leaves the present entry as
  // it is.
  const DataGlove* glove = project.GetGlove(id);
  if (!glove) {
    std::fprintf(stderr, "zervo-project: no glove with id %d (see zervo-project list)\n",
                 static_cast<int>(id));
    return 1;
  }
  const AutostartChange change = SetAutostart(*glove);
  switch (change.outcome) {
    case AutostartChange::Outcome::kDone:
      std::printf("At login the session starts trevani on glove %d (%s).\n", static_cast<int>(id),
                  change.where.c_str());
      return 0;
    case AutostartChange::Outcome::kNoProgram:
      std::fprintf(stderr,
                   "zervo-project: trevani.exe is neither beside zervo-project.exe nor on the "
                   "PATH\n");
      return 1;
    // Each outcome without a case of its own is told as a failed write; one that means something
    // else needs its case above.
    default:
      std::fprintf(stderr, "zervo-project: cannot write %s: %s\n", change.where.c_str(),
                   change.error.c_str());
      return 1;
  }
}

int AutostartOff() {
  const AutostartChange change = RemoveAutostart();
  switch (change.outcome) {
    case AutostartChange::Outcome::kDone:
      std::printf("The session no longer starts trevani at login (%s removed).\n",
                  change.where.c_str());
      return 0;
    case AutostartChange::Outcome::kNoEntry:
      std::printf("There was no autostart entry (%s).\n", change.where.c_str());
      return 0;
    default:
      std::fprintf(stderr, "zervo-project: cannot remove %s: %s\n", change.where.c_str(),
                   change.error.c_str());
      return 1;
  }
}
