// The application object: identity, command line, and the main window.
//
// Threading: GUI thread only.
#pragma once

#include <wx/app.h>
#include <wx/cmdline.h>

class TrevaniApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;
};

wxDECLARE_APP(TrevaniApp);
