// A GUI program on Windows has no console of its own, and the toolkit shows its texts in a box
// there; these go to standard error instead (the parent's console when it has one) and to the
// debugger's trace.
#include "platform/toolkit_output.h"

#include <wx/msgout.h>
#include <wx/string.h>

#include <windows.h>

#include <cstdio>

namespace platform {

namespace {

bool HasStandardError() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

class ConsoleOutput : public wxMessageOutput {
 public:
  void Output(const wxString& text) override {
    // Started from a console without its output handed over: that console's. Only once there
    // is something to say, so that a run never shares the console's Ctrl-C.
    if (!attached_ && !HasStandardError() && AttachConsole(ATTACH_PARENT_PROCESS)) {
      attached_ = true;
      std::freopen("CONOUT$", "w", stderr);
    }
    wxString line = text;
    if (!line.EndsWith("\n")) line += "\n";
    OutputDebugStringW(line.wc_str());
    std::fputs(line.mb_str(), stderr);
    std::fflush(stderr);
  }

 private:
  bool attached_ = false;
};

}  // namespace

void SendToolkitTextsToTheConsole() { delete wxMessageOutput::Set(new ConsoleOutput); }

}  // namespace platform
