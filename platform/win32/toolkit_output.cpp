// A GUI program on Windows has no console of its own, and the toolkit shows its texts in a box
// there; these go to standard error instead (the parent's console when it has one) and to the
// debugger's trace.
#include "platform/toolkit_output.h"

#include <windows.h>
#include <wx/msgout.h>

#include <cstdio>

namespace platform {

namespace {

class ConsoleOutput : public wxMessageOutput {
 public:
  void Output(const wxString& text) override {
    wxString line = text;
    if (!line.EndsWith("\n")) line += "\n";
    OutputDebugStringW(line.wc_str());
    std::fputs(line.mb_str(), stderr);
    std::fflush(stderr);
  }
};

bool HasStandardError() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void SendToolkitTextsToTheConsole() {
  // Started from a console without its output handed over: that console's.
  if (!HasStandardError() && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stderr);
    std::freopen("CONOUT$", "w", stdout);
  }
  delete wxMessageOutput::Set(new ConsoleOutput);
}

}  // namespace platform
