/*
 * Puts a log target in front of the toolkit's active one and sorts records by level: some are
 * written as console lines, debug and trace records go to the program's trace, and the rest pass
 * on to the earlier target. That target stays in use behind the new one, which owns it.
 */
#include "platform/console_log.h"

#include <wx/log.h>
#include <wx/msgout.h>

#include <memory>
#include <string>

#include "platform/trace.h"

namespace platform {

namespace {

class ConsoleLog : public wxLog {
 public:
  ConsoleLog(std::string program, wxLog* boxes) : program_(std::move(program)), boxes_(boxes) {}

  // The box log gathers messages and shows them when flushed, so the flush has to be handed on or
  // they would stay unseen.
  void Flush() override {
    if (boxes_) boxes_->Flush();
    wxLog::Flush();
  }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override {
    switch (level) {
      case wxLOG_Info:
        Write(text);
        return;
      case wxLOG_Status:
        // The box log turns a status line into a box when verbose.
        if (GetVerbose())
          Write(text);
        else if (boxes_)
          boxes_->LogRecord(level, text, info);
        return;
      case wxLOG_Debug:
      case wxLOG_Trace:
        Trace("toolkit: %s", static_cast<const char*>(text.utf8_str()));
        return;
      default:
        if (boxes_) boxes_->LogRecord(level, text, info);
        return;
    }
  }

 private:
  void Write(const wxString& text) {
    wxMessageOutput* output = wxMessageOutput::Get();
    if (output) output->Output(wxString::FromUTF8(program_.c_str()) + ": " + text + "\n");
  }

  std::string program_;
  std::unique_ptr<wxLog> boxes_;
};

}  // namespace

void SendVerboseLogToTheConsole(const char* program) {
  // Fetched before the switch, since afterwards this call would return the new target; it may be
  // null, hence the tests of boxes_.
  wxLog* boxes = wxLog::GetActiveTarget();  // the toolkit's box log, made on first use
  wxLog::SetActiveTarget(new ConsoleLog(program, boxes));
}

}  // namespace platform
