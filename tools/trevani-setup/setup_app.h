// The set-up program's application object: its identity, its command line (--version beside
// the toolkit's --help and --verbose) and the set-up window.
//
// Threading: GUI thread only.
#pragma once

#include <wx/app.h>
#include <wx/cmdline.h>

#include <memory>

#include "platform/end_requests.h"

class SetupApp : public wxApp {
 public:
  bool OnInit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;
  int OnRun() override;
  int OnExit() override;

 private:
  // --version was given: it is printed, and the program ends with status 0 without a window.
  bool versionOnly_ = false;
  std::unique_ptr<platform::EndRequests> endRequests_;
};

wxDECLARE_APP(SetupApp);
