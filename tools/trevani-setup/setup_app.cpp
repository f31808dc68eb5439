/*
 * Starts the set-up program around one frame. The base OnInit parses the command line, so a
 * --version switch is already known when OnInit decides whether to make a window, and OnRun then
 * returns 0 without entering the event loop.
 */
#include "tools/trevani-setup/setup_app.h"

#include <wx/weakref.h>

#include <cstdio>

#include "platform/console_log.h"
#include "tools/trevani-setup/setup_frame.h"
#include "trevani_version.h"

namespace {

const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

}  // namespace

bool SetupApp::OnInit() {
  SetAppName("trevani-setup");
  SetAppDisplayName("Trevani Glove Set-up");
  platform::SendVerboseLogToTheConsole("trevani-setup");
  if (!wxApp::OnInit()) return false;
  if (versionOnly_) return true;
  auto* frame = new SetupFrame();
  SetTopWindow(frame);
  frame->Show(true);
  // The weak reference turns null when the frame is destroyed, so a request to end that comes
  // after the window has gone does nothing.
  endRequests_ = std::make_unique<platform::EndRequests>([window = wxWeakRef<SetupFrame>(frame)] {
    if (window) window->CloseOnRequest();
  });
  return true;
}

void SetupApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  parser.SetDesc(kCommandLine);
}

bool SetupApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  if (!wxApp::OnCmdLineParsed(parser)) return false;
  if (parser.Found("version")) {
    std::printf("trevani-setup %s\n", TREVANI_VERSION);
    versionOnly_ = true;
  }
  return true;
}

int SetupApp::OnRun() { return versionOnly_ ? 0 : wxApp::OnRun(); }

int SetupApp::OnExit() {
  endRequests_.reset();
  return wxApp::OnExit();
}
