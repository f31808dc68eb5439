#include "app/trevaniapp.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/myframe.h"
#include "platform/desktop.h"

namespace {

// Added after the toolkit's standard options (-h/--help, --verbose).
const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "e", "example", "example command line option", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

}  // namespace

bool TrevaniApp::OnInit() {
  SetVendorName("'Your company name'");
  SetAppName("'Your application name'");
  if (!wxApp::OnInit()) return false;
  platform::PrepareSystemDesktop();

  MyFrame* frame = new MyFrame();
  SetTopWindow(frame);
  frame->Show(true);
  return true;
}

int TrevaniApp::OnExit() { return wxApp::OnExit(); }

void TrevaniApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  parser.SetDesc(kCommandLine);
}

bool TrevaniApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  wxApp::OnCmdLineParsed(parser);
  if (parser.Found("e")) {
    wxMessageBox(_("You have specified -e on the commmand line. The application will exit now."),
                 _("Example command line option"), 0, nullptr);
    return false;
  }
  wxLogVerbose("Commandline has been parsed. -e was not found.");
  return true;
}
