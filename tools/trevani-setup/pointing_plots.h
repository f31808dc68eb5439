// The two pictures of the pointing test window: where the selections ended around their
// targets (along the task axis across, sideways up and down, in target widths), and the
// throughput of each of the glove's past tests.
//
// Threading: GUI thread only.
#pragma once

#include <wx/window.h>

#include <vector>

#include "setup/pointing_task.h"

class EndPointPlot : public wxWindow {
 public:
  explicit EndPointPlot(wxWindow* parent);
  // The trials of one test, of the blocks `conditions` describes.
  void SetTrials(const std::vector<setup::PointingCondition>& conditions,
                 const std::vector<setup::PointingTrial>& trials);

 private:
  void OnPaint(wxPaintEvent& event);
  std::vector<setup::PointingCondition> conditions_;
  std::vector<setup::PointingTrial> trials_;
};

class ThroughputPlot : public wxWindow {
 public:
  explicit ThroughputPlot(wxWindow* parent);
  // Bits per second, oldest first.
  void SetThroughputs(const std::vector<double>& throughputs);

 private:
  void OnPaint(wxPaintEvent& event);
  std::vector<double> throughputs_;
};
