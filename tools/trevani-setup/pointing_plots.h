// The two pictures of the pointing test window: where the selections ended around their
// targets (along the task axis across, sideways up and down, in target widths), and the
// throughput of each of the glove's past tests.
//
// Threading: GUI thread only.
#pragma once

#include <wx/window.h>

#include <vector>

#include "setup/pointing_task.h"

class wxGraphicsContext;

// A picture drawn whole on every paint, on the window's colour.
class DrawnPlot : public wxWindow {
 protected:
  DrawnPlot(wxWindow* parent, const char* name, const wxString& label);
  // Draws into `gc` the size of the window; `line` is the height of a line of its text.
  virtual void Draw(wxGraphicsContext& gc, wxSize size, double line) = 0;

 private:
  void OnPaint(wxPaintEvent& event);
};

class EndPointPlot : public DrawnPlot {
 public:
  explicit EndPointPlot(wxWindow* parent);
  // The trials of one test, of the blocks `conditions` describes.
  void SetTrials(const std::vector<setup::PointingCondition>& conditions,
                 const std::vector<setup::PointingTrial>& trials);

 private:
  void Draw(wxGraphicsContext& gc, wxSize size, double line) override;
  std::vector<setup::PointingCondition> conditions_;
  std::vector<setup::PointingTrial> trials_;
};

class ThroughputPlot : public DrawnPlot {
 public:
  explicit ThroughputPlot(wxWindow* parent);
  // Bits per second, oldest first.
  void SetThroughputs(const std::vector<double>& throughputs);

 private:
  void Draw(wxGraphicsContext& gc, wxSize size, double line) override;
  std::vector<double> throughputs_;
};
