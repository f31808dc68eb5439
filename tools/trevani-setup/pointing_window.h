// The pointing test of one glove, as large as the screen allows: the glove drives a cursor
// drawn in the window through the program's own pointer rules (its way, its values, its
// fingers; a press of the left button's finger selects), never the desktop's pointer. After a
// rest of the hand, the lit targets of each block are selected one by one; the finished test
// is saved with the glove's past tests and its figures, the end-points and the throughput of
// every past test are shown, with a suggestion that Apply saves to the glove's Pointer values.
// Escape ends a test and keeps nothing of it.
//
// Threading: GUI thread only; the port is read on the pointing glove's worker.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "pointer/feel.h"
#include "setup/pointing_advice.h"
#include "setup/pointing_glove.h"
#include "setup/pointing_log.h"
#include "setup/pointing_task.h"

class EndPointPlot;
class PointingCanvas;
class ThroughputPlot;

class PointingWindow : public wxDialog {
 public:
  // The blocks' targets and circles are given at the normal scale, and drawn at the window's.
  PointingWindow(
      wxWindow* parent, const DataGlove& glove,
      std::vector<setup::PointingCondition> conditions = setup::DefaultPointingConditions());
  ~PointingWindow() override;

  // Tests saved while the window was open, and whether a suggestion was applied.
  int testsSaved() const { return testsSaved_; }
  bool applied() const { return applied_; }
  // The test under way (null before the first starts).
  const setup::PointingTask* task() const { return task_.get(); }
  // Where the glove's cursor is, in the canvas's pixels.
  setup::PointingPoint cursor() const { return cursor_; }
  const setup::PointingAdvice& advice() const { return advice_; }

  // The window's parts, for tests.
  PointingCanvas* canvas() const { return canvas_; }
  wxStaticText* results() const { return results_; }
  wxStaticText* suggestion() const { return suggestion_; }
  wxListCtrl* pastList() const { return past_; }
  wxButton* applyButton() const { return apply_; }
  wxButton* againButton() const { return again_; }
  wxStaticText* status() const { return status_; }

 private:
  void StartTest();
  void Finish();
  void ShowPast();
  void SetStatus(const wxString& text);
  void OnTimer(wxTimerEvent& event);
  void OnApply(wxCommandEvent& event);
  void OnAgain(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  DataGlove glove_;
  Feel feel_;  // the glove's feel as a run reads it, at the test's start
  std::vector<setup::PointingRecord> pastTests_;
  std::unique_ptr<setup::PointingTask> task_;
  setup::PointingGlove driver_;
  setup::PointingPoint cursor_;
  setup::PointingAdvice advice_;
  bool finished_ = false;
  bool stopped_ = false;  // the stream ended (failed, silent): the test cannot go on
  int testsSaved_ = 0;
  bool applied_ = false;
  std::vector<setup::PointingCondition> conditions_;  // at the normal scale
  int sideWidth_ = 0;                                 // the figures' column

  PointingCanvas* canvas_ = nullptr;
  wxScrolledWindow* side_ = nullptr;
  wxStaticText* results_ = nullptr;
  EndPointPlot* endPoints_ = nullptr;
  ThroughputPlot* throughputs_ = nullptr;
  wxListCtrl* past_ = nullptr;
  wxStaticText* suggestion_ = nullptr;
  wxButton* apply_ = nullptr;
  wxButton* again_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxTimer timer_;
};
