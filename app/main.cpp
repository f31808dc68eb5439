// The toolkit's entry point: creates the application object and runs it, once the session has
// been looked at (see PrepareSession).
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/command_line.h"
#include "app/trevaniapp.h"
#include "platform/session_instance.h"
#include "platform/toolkit_asserts.h"

wxIMPLEMENT_APP_NO_MAIN(TrevaniApp);

#ifndef _WIN32
namespace {

// `trevani --stop`, `--pause`, `--resume` or `--toggle` alone: a command for the running
// program, which needs the session and not the display.
std::optional<platform::Remote> CommandForTheRunningOne(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  struct Switch {
    const char* name;
    platform::Remote what;
  };
  const Switch switches[] = {{"--stop", platform::Remote::Stop},
                             {"--pause", platform::Remote::Pause},
                             {"--resume", platform::Remote::Resume},
                             {"--toggle", platform::Remote::Toggle}};
  for (const Switch& s : switches)
    if (std::strcmp(argv[1], s.name) == 0) return s.what;
  return std::nullopt;
}

}  // namespace
#endif

int main(int argc, char** argv) {
  // Before the toolkit opens the display, which a console or a remote shell does not have.
  if (const std::optional<int> status = AnswerWithoutDisplay(argc, argv)) return *status;
  platform::ReportToolkitAssertsOnStandardError("trevani");
  platform::PrepareSession();
#ifndef _WIN32
  // Handed over before the GUI toolkit starts: a shortcut's command comes through at once, and
  // also where no display is set (a script, a service of the session). Windows hands it over
  // through the toolkit's IPC, which the application object brings.
  if (const std::optional<platform::Remote> what = CommandForTheRunningOne(argc, argv)) {
    // A console application object in place of the window's: strings and the lock file's
    // folder, no display.
    wxApp::SetInstance(new wxAppConsole);
    wxInitializer base(argc, argv);
    if (!base.IsOk()) {
      std::fputs("trevani: cannot initialise the toolkit\n", stderr);
      return 1;
    }
    return *EndingOf(platform::ClaimSession(platform::RemoteCommand{*what, 0}));
  }
#endif
  return wxEntry(argc, argv);
}
