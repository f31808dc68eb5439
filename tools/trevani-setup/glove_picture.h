// The live picture of a glove: five finger bars with the raw reading, the range, the flexion
// and the press and release thresholds of each finger's button for the glove's hand; the tilt
// as a point in a circle with the dead zone and the step the rules would make; and the two
// buttons as the rules would hold them. Drawn with wxGraphicsContext, scaled for the screen.
//
// Threading: GUI thread only. It draws what it was last given: the caller decides how often.
#pragma once

#include <wx/window.h>

#include "setup/glove_snapshot.h"

class GlovePicture : public wxWindow {
 public:
  GlovePicture(wxWindow* parent, wxWindowID id = wxID_ANY);

  // What to draw next; repaints. The picture's accessible label follows it.
  void Show(const GloveSnapshot& snapshot);
  const GloveSnapshot& snapshot() const { return snapshot_; }
  // Number of times the picture has been painted, for tests of the redraw pace.
  int paints() const { return paints_; }

  bool AcceptsFocus() const override { return false; }

 private:
  void OnPaint(wxPaintEvent& event);

  GloveSnapshot snapshot_;
  int paints_ = 0;
};
