// Where a pointing test is drawn: the block's targets on their circle, the lit one filled, the
// glove's cursor, and one line of what to do now.
//
// Threading: GUI thread only.
#pragma once

#include <wx/window.h>

#include "setup/pointing_task.h"

class PointingCanvas : public wxWindow {
 public:
  explicit PointingCanvas(wxWindow* parent);
  // What to draw: the task (null: no targets), the cursor (hidden: none) and the line.
  void Set(const setup::PointingTask* task, setup::PointingPoint cursor, bool cursorShown,
           const wxString& line);
  const wxString& line() const { return line_; }

 private:
  void OnPaint(wxPaintEvent& event);

  const setup::PointingTask* task_ = nullptr;
  setup::PointingPoint cursor_;
  bool cursorShown_ = false;
  wxString line_;
};
