/*
 * Prints the results of the setup check for the terminal. setup::CheckSetup does the checking and
 * returns its lines; here each is escaped and printed by its verdict, and the exit code comes from
 * the whole list.
 */
#include <cstdio>

#include "setup/check.h"
#include "tools/zervo-project/setup_commands.h"
#include "tools/zervo-project/terminal_text.h"

int CheckSetup(const Project& project, const Project::FileState& state) {
  // The setup:: is needed: the function here has the same name and takes the same arguments, so
  // without it the call would mean this one.
  const std::vector<setup::CheckLine> lines = setup::CheckSetup(project, state);
  for (const setup::CheckLine& found : lines) {
    // Labels and paths from outside, shown with their control characters escaped.
    const setup::CheckLine line{found.verdict, TerminalText(found.text), TerminalText(found.fix)};
    switch (line.verdict) {
      case setup::CheckLine::kOk:
        std::printf("ok    %s\n", line.text.c_str());
        break;
      case setup::CheckLine::kFail:
        std::printf("FAIL  %s\n      fix: %s\n", line.text.c_str(), line.fix.c_str());
        break;
      case setup::CheckLine::kWarn:
        std::printf("warn  %s\n      %s\n", line.text.c_str(), line.fix.c_str());
        break;
    }
  }
  const bool failed = setup::AnyFailed(lines);
  std::printf(failed ? "\nSomething above needs fixing before a run.\n"
                     : "\nAll set: start trevani, choose the glove and press Start.\n");
  return failed ? 1 : 0;
}
