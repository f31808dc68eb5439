// The application object: identity, command line, one program per session, and the main window.
//
// Threading: GUI thread only.
#pragma once

#include <wx/app.h>
#include <wx/cmdline.h>

#include <memory>
#include <optional>

#include "platform/end_requests.h"
#include "platform/session_instance.h"

class TrevaniApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;
  // Ends at once, with its exit status, a program that only handed its command on.
  int OnRun() override;

  // What the command line asks for: Raise (no switch of these), Start, Select, Stop, Pause,
  // Resume or Toggle.
  const platform::RemoteCommand& command() const { return command_; }

 private:
  platform::RemoteCommand command_;
  std::unique_ptr<platform::SessionInstance> session_;
  std::unique_ptr<platform::EndRequests> endRequests_;
  std::optional<int> exitCode_;
};

wxDECLARE_APP(TrevaniApp);

// A claim that ends this program (every outcome but First): says why where there is something to
// say, and gives the exit status. None for First.
std::optional<int> EndingOf(const platform::SessionClaim& claim);
