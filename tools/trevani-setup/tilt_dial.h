// The tilt dial of the Pointer dialog: where the hand points, drawn as the pointer would go (a
// positive first angle to the left, a positive second one down), the centre, the dead zone
// around it and each direction's reach, with the speed in pixels per second that this tilt
// gives now. While measuring, the span of tilts seen so far is drawn too.
//
// Threading: GUI thread only. It draws what it was last given.
#pragma once

#include <wx/window.h>

#include <string>

struct TiltDialView {
  bool live = false;  // packets are coming
  float angle[2] = {};
  bool fitted = false;
  double centre[2] = {};
  double deadZone = 0;   // degrees either side of the centre
  double reach[4] = {};  // degrees from the centre: left, right, up, down (as the pointer goes)
  double speed[2] = {};  // pixels per second: positive right and down
  bool measuring = false;
  double seenLow[2] = {}, seenHigh[2] = {};  // the angles seen while measuring
};

// The line under the dial that names its colours: each one drawn for this view.
std::string TiltDialLegend(const TiltDialView& view);

// What the dial shows, as a sentence: for screen readers and for tests.
std::string DescribeTiltDial(const TiltDialView& view);

class TiltDial : public wxWindow {
 public:
  explicit TiltDial(wxWindow* parent);

  // The circle's radius in device-independent pixels: kFullRadius, or less where the screen is
  // small; the window's least size follows it.
  static constexpr int kFullRadius = 110;
  static constexpr int kSmallRadius = 70;
  void SetRadius(int radius);
  int radius() const { return radius_; }

  void Show(const TiltDialView& view);
  const TiltDialView& view() const { return view_; }
  bool AcceptsFocus() const override { return false; }

 private:
  void OnPaint(wxPaintEvent& event);

  TiltDialView view_;
  int radius_ = kFullRadius;
};
