/*
 * Starts the program, or ends it early when the session claim says so. OnInit() has wxApp parse
 * the command line, which fills command_ through OnCmdLineParsed(), and then claims the session
 * with it. A claim that ends the program leaves its status in exitCode_ for OnRun(); otherwise
 * session_ is kept, the window serves it and OnRun() enters the event loop. OnExit() releases what
 * OnInit() set up.
 */
#include "app/trevaniapp.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include <cstdio>
#include <limits>

#include "app/command_line.h"
#include "app/myframe.h"
#include "platform/console_log.h"
#include "platform/desktop.h"
#include "platform/toolkit_output.h"

std::optional<int> EndingOf(const platform::SessionClaim& claim) {
  switch (claim.outcome) {
    case platform::SessionClaim::Handed:
      return 0;
    case platform::SessionClaim::NoneRunning:
      std::fputs("trevani: no trevani is running in this session\n", stderr);
      return 1;
    case platform::SessionClaim::Refused:
      std::fprintf(stderr, "trevani: %s\n", claim.detail.c_str());
      return 1;
    case platform::SessionClaim::First:
      break;
  }
  return std::nullopt;
}

bool TrevaniApp::OnInit() {
  SetVendorName("'Your company name'");
  SetAppName("'Your application name'");
  platform::SendToolkitTextsToTheConsole();  // the command line's errors: no box
  platform::SendVerboseLogToTheConsole("trevani");
  // This runs OnInitCmdLine() and OnCmdLineParsed(), so command_ is ready for the claim below.
  if (!wxApp::OnInit()) return false;

  platform::SessionClaim claim = platform::ClaimSession(command_);
  exitCode_ = EndingOf(claim);
  // True although there is no window: false would end the program before OnRun() could return the
  // status.
  if (exitCode_) return true;
  session_ = std::move(claim.instance);
  platform::PrepareSystemDesktop();

  MyFrame* frame = new MyFrame();
  SetTopWindow(frame);
  frame->Show(true);
  frame->ServeSession(*session_);
  frame->ShowStatusIcon();
  // The weak reference turns null when the window is destroyed, so a request that comes later does
  // nothing.
  endRequests_ = std::make_unique<platform::EndRequests>([window = wxWeakRef<MyFrame>(frame)] {
    if (window) window->CloseOnRequest();
  });
  if (command_.what == platform::Remote::Start) frame->StartGlove(command_.gloveId);
  if (command_.what == platform::Remote::Select) frame->SelectGlove(command_.gloveId);
  return true;
}

int TrevaniApp::OnRun() { return exitCode_ ? *exitCode_ : wxApp::OnRun(); }

int TrevaniApp::OnExit() {
  endRequests_.reset();
  session_.reset();  // the window has gone: nobody is left to take commands
  return wxApp::OnExit();
}

void TrevaniApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  DescribeCommandLine(parser);
}

bool TrevaniApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  wxApp::OnCmdLineParsed(parser);
  if (parser.Found("e")) {
    wxMessageBox(_("You have specified -e on the commmand line. The application will exit now."),
                 _("Example command line option"), 0, nullptr);
    return false;
  }

  struct Choice {
    const char* name;
    platform::Remote what;
  };
  const Choice choices[] = {
      {"start", platform::Remote::Start},   {"glove", platform::Remote::Select},
      {"stop", platform::Remote::Stop},     {"pause", platform::Remote::Pause},
      {"resume", platform::Remote::Resume}, {"toggle", platform::Remote::Toggle}};
  command_ = platform::RemoteCommand{};
  int given = 0;
  for (const Choice& c : choices) {
    long id = 0;
    const bool takesId = c.what == platform::Remote::Start || c.what == platform::Remote::Select;
    // For a switch without a value id stays 0, which passes the range check below.
    if (takesId ? !parser.Found(c.name, &id) : !parser.Found(c.name)) continue;
    ++given;
    // A long can be wider than 32 bits, so the range is checked before the cast: there 3000000000
    // is refused instead of turning into another id.
    if (id < std::numeric_limits<std::int32_t>::min() ||
        id > std::numeric_limits<std::int32_t>::max()) {
      std::fprintf(stderr, "trevani: no glove has the id %ld\n", id);
      return false;
    }
    command_ = platform::RemoteCommand{c.what, static_cast<std::int32_t>(id)};
  }
  // After --start 1 --stop the count is 2 and command_ holds Stop, the later of the two in the
  // table; returning false keeps it from being used.
  if (given > 1) {
    std::fputs("trevani: give one of --start, --glove, --stop, --pause, --resume and --toggle\n",
               stderr);
    return false;
  }
  wxLogVerbose("Commandline has been parsed. -e was not found.");
  return true;
}
