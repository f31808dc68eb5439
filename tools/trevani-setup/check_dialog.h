// The set-up check in a dialog: the lines of the check (project file, each glove's port and
// device, the desktop, sound), each with its fix, and Copy for a bug report. The check runs on
// a worker of its own (it asks the X server and the session bus, each under a time-out), so
// the dialog answers the keyboard all the while.
//
// Threading: GUI thread only; the check runs on its job's thread.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "glove/project.h"
#include "setup/background_job.h"
#include "setup/check.h"

class CheckDialog : public wxDialog {
 public:
  // `project` and `state` as the window loaded them; they must not change while the dialog is
  // open (it is modal).
  CheckDialog(wxWindow* parent, const Project& project, const Project::FileState& state);
  ~CheckDialog() override;

  bool done() const { return done_; }
  const std::vector<setup::CheckLine>& lines() const { return lines_; }
  wxListCtrl* lineList() const { return list_; }
  // The chosen line in full, wrapped to the dialog.
  wxStaticText* detail() const { return detail_; }
  // The lines as the clipboard gets them: as zervo-project check prints them.
  std::string Text() const;

 private:
  void OnTimer(wxTimerEvent& event);
  void OnCopy(wxCommandEvent& event);
  void ShowDetail(long row);

  setup::BackgroundJob<std::vector<setup::CheckLine>> job_;
  std::vector<setup::CheckLine> lines_;
  bool done_ = false;
  wxListCtrl* list_ = nullptr;
  wxStaticText* summary_ = nullptr;
  wxStaticText* detail_ = nullptr;
  wxButton* copy_ = nullptr;
  wxTimer timer_;
};
