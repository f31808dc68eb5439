/*
 * Draws two pictures from copies of the data they were last given. DrawnPlot does the painting
 * both share: it clears the window through ClearedGraphics and calls the derived Draw, which lays
 * everything out anew from the window's size and text height. Setting new data only stores it and
 * asks for a repaint. Both leave one and a half text lines at the top for the title.
 */
#include "tools/trevani-setup/pointing_plots.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>

#include "setup/pointing_result.h"
#include "tools/trevani-setup/cleared_paint.h"

namespace {

const wxColour kHitColour(78, 154, 6);
const wxColour kMissColour(204, 0, 0);
const wxColour kTargetColour(52, 101, 164);
const wxColour kGridColour(186, 189, 182);

// The plot shows this many target widths either side of the centre.
constexpr double kWidthsShown = 1.5;

}  // namespace

DrawnPlot::DrawnPlot(wxWindow* parent, const char* name, const wxString& label)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, name) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(FromDIP(wxSize(120, 80)));
  SetLabel(label);
  Bind(wxEVT_PAINT, &DrawnPlot::OnPaint, this);
}

void DrawnPlot::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const std::unique_ptr<wxGraphicsContext> gc = ClearedGraphics(*this, dc);
  if (gc) Draw(*gc, GetClientSize(), GetCharHeight());
}

EndPointPlot::EndPointPlot(wxWindow* parent)
    : DrawnPlot(parent, "endPointPlot", "Where the selections ended around their targets") {}

void EndPointPlot::SetTrials(const std::vector<setup::PointingCondition>& conditions,
                             const std::vector<setup::PointingTrial>& trials) {
  conditions_ = conditions;
  trials_ = trials;
  Refresh();
}

void EndPointPlot::Draw(wxGraphicsContext& context, wxSize size, double line) {
  wxGraphicsContext* const gc = &context;
  // In a window of 210 by 210 with a line of 20, side is 180, the centre (105, 120) and unit 60:
  // the target circle is 60 px across and the plot ends 90 px from the centre.
  const double side = std::min(size.x, size.y) - line * 1.5;
  if (side <= 0) return;
  const double cx = size.x / 2.0, cy = line * 1.5 + side / 2;
  const double unit = side / 2 / kWidthsShown;  // pixels of the plot per target width
  gc->DrawText("End-points, in target widths (movement to the right)", 0, 0);
  gc->SetPen(wxPen(kGridColour, 1));
  gc->StrokeLine(cx - side / 2, cy, cx + side / 2, cy);
  gc->StrokeLine(cx, cy - side / 2, cx, cy + side / 2);
  gc->SetPen(wxPen(kTargetColour, FromDIP(2)));
  gc->SetBrush(*wxTRANSPARENT_BRUSH);
  gc->DrawEllipse(cx - unit / 2, cy - unit / 2, unit, unit);
  const double dot = FromDIP(3);
  for (const setup::PointingTrial& t : trials_) {
    if (t.condition < 0 || t.condition >= static_cast<int>(conditions_.size())) continue;
    const double width = conditions_[t.condition].width;
    const double ax = t.target.x - t.from.x, ay = t.target.y - t.from.y;
    const double length = std::hypot(ax, ay);
    // Without a movement there is no axis to measure from, and both values are divisors below; the
    // negated tests skip not-a-number too.
    if (!(length > 0) || !(width > 0)) continue;
    const double along = setup::AlongAxisFromTarget(t) / width;
    // The cross product of axis and movement, over the axis's length, is the distance from the
    // line through start and target. From (0, 0) to a target 20 wide at (100, 0), an end at (95,
    // 10) is 10 px off, so 0.5 widths, drawn below the centre.
    const double across = ((t.end.x - t.from.x) * -ay + (t.end.y - t.from.y) * ax) / length / width;
    // An end-point beyond 1.5 widths is drawn at the plot's edge instead of outside it.
    const double x = cx + std::clamp(along, -kWidthsShown, kWidthsShown) * unit;
    const double y = cy + std::clamp(across, -kWidthsShown, kWidthsShown) * unit;
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(t.hit ? kHitColour : kMissColour));
    gc->DrawEllipse(x - dot, y - dot, 2 * dot, 2 * dot);
  }
}

ThroughputPlot::ThroughputPlot(wxWindow* parent)
    : DrawnPlot(parent, "throughputPlot", "Throughput of the past tests") {}

void ThroughputPlot::SetThroughputs(const std::vector<double>& throughputs) {
  throughputs_ = throughputs;
  Refresh();
}

void ThroughputPlot::Draw(wxGraphicsContext& context, wxSize size, double line) {
  wxGraphicsContext* const gc = &context;
  gc->DrawText("Throughput, bits/s, test by test", 0, 0);
  const double left = line * 2.5, top = line * 1.5, bottom = size.y - line * 0.5;
  const double right = size.x - line * 0.5;
  if (right <= left || bottom <= top) return;
  // Starting at 1 keeps the divisor below from being zero when there are no tests or only zeros.
  double high = 1;
  for (double t : throughputs_) high = std::max(high, t);
  high = std::ceil(high);
  gc->SetPen(wxPen(kGridColour, 1));
  // A mark a line apart at least.
  const int every = std::max(1, static_cast<int>(std::ceil(high * line / (bottom - top))));
  for (int mark = 0; mark <= static_cast<int>(high); mark += every) {
    const double y = bottom - (bottom - top) * mark / high;
    gc->StrokeLine(left, y, right, y);
    gc->DrawText(wxString::Format("%d", mark), 0, y - line / 2);
  }
  if (throughputs_.empty()) return;
  const std::size_t n = throughputs_.size();
  const auto at = [&](std::size_t i) {
    // One test stands in the middle, as n - 1 would divide by zero; three tests between 50 and 250
    // stand at 50, 150 and 250.
    const double x = n == 1 ? (left + right) / 2 : left + (right - left) * i / (n - 1);
    return wxPoint2DDouble(x, bottom - (bottom - top) * throughputs_[i] / high);
  };
  gc->SetPen(wxPen(kTargetColour, FromDIP(2)));
  for (std::size_t i = 1; i < n; ++i) {
    const wxPoint2DDouble a = at(i - 1), b = at(i);
    gc->StrokeLine(a.m_x, a.m_y, b.m_x, b.m_y);
  }
  const double dot = FromDIP(3);
  gc->SetBrush(wxBrush(kTargetColour));
  for (std::size_t i = 0; i < n; ++i) {
    const wxPoint2DDouble p = at(i);
    gc->DrawEllipse(p.m_x - dot, p.m_y - dot, 2 * dot, 2 * dot);
  }
}
