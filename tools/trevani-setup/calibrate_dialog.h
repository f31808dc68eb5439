// Calibrating a glove in a dialog, with the steps and rules of zervo-project calibrate: the
// ranges widen while the user opens and closes the hand, watching the picture; Finish shows the
// old and the new range of each finger (a finger that moved less than 50 raw units keeps its
// old one, with the reason); Save writes them through the project store's atomic save. Cancel,
// Escape or closing the dialog changes nothing.
//
// Threading: GUI thread only; the port is read on the live sampler's worker.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <vector>

#include "glove/data_glove.h"
#include "setup/live_glove.h"
#include "tools/trevani-setup/status_line.h"

class GlovePicture;

class CalibrateDialog : public wxDialog {
 public:
  CalibrateDialog(wxWindow* parent, const DataGlove& stored);
  ~CalibrateDialog() override;

  // What Finish found; empty before it.
  const std::vector<setup::FingerCalibration::Finger>& result() const { return result_; }
  bool saved() const { return saved_; }

  // The dialog's parts, for tests.
  GlovePicture* picture() const { return picture_; }
  wxListCtrl* rangeList() const { return ranges_; }
  wxStaticText* status() const { return status_; }
  wxButton* finishButton() const { return finish_; }
  wxButton* saveButton() const { return save_; }

 private:
  void SetStatus(const wxString& text);
  void OnTimer(wxTimerEvent& event);
  void OnFinish(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  DataGlove stored_;
  StatusMessages messages_;  // the store's reason for a failed save, into saveMessage_
  wxString saveMessage_;
  LiveGlove live_;
  bool started_ = false;  // the ranges mean something: ten samples have come
  bool saved_ = false;
  std::vector<setup::FingerCalibration::Finger> result_;
  GlovePicture* picture_ = nullptr;
  wxListCtrl* ranges_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* finish_ = nullptr;
  wxButton* save_ = nullptr;
  wxTimer timer_;
};
