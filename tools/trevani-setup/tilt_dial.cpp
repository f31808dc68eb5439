/*
 * Shows a tilt as a point on a round dial and describes the same state in words as the window's
 * label. Show stores the view, renews the label and asks for a repaint; OnPaint draws from the
 * stored view alone, in layers: circle and cross, fitted reach, dead zone, tilts seen, then the
 * live point and the text below.
 */
#include "tools/trevani-setup/tilt_dial.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "tools/trevani-setup/cleared_paint.h"

namespace {

constexpr int kMargin = 12;
constexpr int kTextLine = 16;
constexpr double kScale = 90.0;  // degrees at the circle's edge

const wxColour kDeadColour(136, 138, 133);
const wxColour kReachColour(52, 101, 164);
const wxColour kSeenColour(78, 154, 6);
const wxColour kPointColour(206, 92, 0);

double Clamp(double value, double low, double high) {
  // A NaN or an infinite angle becomes 0 and is drawn at the middle of the dial, so no such value
  // gets into the coordinates.
  if (!std::isfinite(value)) return 0;
  return std::min(std::max(value, low), high);
}

template <class... Values>
std::string Format(const char* format, Values... values) {
  // One call keeps at most 127 characters; snprintf cuts the rest and still ends the text with a
  // null.
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A speed as a whole number of pixels per second, never "-0".
double WholeSpeed(double speed) {
  // A speed of -0.3 rounds to -0.0, which compares equal to 0 and is replaced, as "%.0f" would
  // print its sign.
  const double whole = std::round(speed);
  return whole == 0 ? 0.0 : whole;
}

}  // namespace

std::string TiltDialLegend(const TiltDialView& view) {
  std::string legend = "grey: dead zone";
  if (view.fitted) legend += "; blue: reaches";
  if (view.measuring) legend += "; green: the tilts seen";
  return legend;
}

std::string DescribeTiltDial(const TiltDialView& view) {
  if (!view.live) return "Tilt: no packets";
  std::string text = Format("Tilt %.1f, %.1f degrees", view.angle[0], view.angle[1]);
  text += Format(": %.0f, %.0f px/s", WholeSpeed(view.speed[0]), WholeSpeed(view.speed[1]));
  if (view.fitted)
    text += Format(
        "; fitted: centre %.1f, %.1f; dead zone %.1f; reach left %.1f, right %.1f, "
        "up %.1f, down %.1f",
        view.centre[0], view.centre[1], view.deadZone, view.reach[0], view.reach[1], view.reach[2],
        view.reach[3]);
  else
    text += "; classic";
  return text;
}

TiltDial::TiltDial(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
               "tiltDial") {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetRadius(kFullRadius);
  SetLabel(DescribeTiltDial(view_));
  Bind(wxEVT_PAINT, &TiltDial::OnPaint, this);
}

void TiltDial::SetRadius(int radius) {
  radius_ = radius;
  // Leaves room for the circle with its margins and three lines of text below: a radius of 100
  // needs 224 by 272.
  SetMinSize(FromDIP(wxSize(2 * (radius_ + kMargin), 2 * (radius_ + kMargin) + 3 * kTextLine)));
  Refresh(false);
}

void TiltDial::Show(const TiltDialView& view) {
  view_ = view;
  SetLabel(DescribeTiltDial(view_));
  Refresh(false);
}

void TiltDial::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  const std::unique_ptr<wxGraphicsContext> gc = ClearedGraphics(*this, dc);
  if (!gc) return;
  // Taken from 1000 units to keep the fraction of the display's scale, which FromDIP(1) would
  // round away: at 150 percent this is 1.5.
  const double scale = FromDIP(1000) / 1000.0;
  const auto dip = [scale](double v) { return v * scale; };
  const TiltDialView& v = view_;

  const double radius = dip(radius_);
  const double cx = GetClientSize().x / 2.0;
  const double cy = dip(kMargin) + radius;
  // Degrees to the picture: the first angle mirrored, as the pointer goes.
  const auto xOf = [&](double angle) {
    // With a radius of 100 pixels, 45 degrees lies 50 pixels left of the centre, and 120 degrees
    // is held at 90, on the edge.
    return cx - Clamp(angle, -kScale, kScale) / kScale * radius;
  };
  const auto yOf = [&](double angle) {
    return cy + Clamp(angle, -kScale, kScale) / kScale * radius;
  };
  const auto box = [&](double left, double top, double right, double bottom) {
    gc->DrawRectangle(left, top, right - left, bottom - top);
  };

  gc->SetPen(wxPen(text, std::max(1, FromDIP(1))));
  gc->SetBrush(*wxTRANSPARENT_BRUSH);
  gc->DrawEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius);
  gc->StrokeLine(cx - radius, cy, cx + radius, cy);
  gc->StrokeLine(cx, cy - radius, cx, cy + radius);

  const double ox = v.fitted ? v.centre[0] : 0, oy = v.fitted ? v.centre[1] : 0;
  const int thin = std::max(1, FromDIP(1)), wide = std::max(2, FromDIP(2));
  if (v.fitted) {
    // Each direction's reach: where the speed is at its fastest.
    gc->SetPen(wxPen(kReachColour, wide));
    // As the first angle is mirrored, its larger value is the left edge: a centre of 5 with
    // reaches of 40 left and 30 right spans 45 to -25.
    box(xOf(ox + v.reach[0]), yOf(oy - v.reach[2]), xOf(ox - v.reach[1]), yOf(oy + v.reach[3]));
    gc->SetPen(wxPen(kReachColour, thin));
    gc->StrokeLine(xOf(ox) - dip(5), yOf(oy), xOf(ox) + dip(5), yOf(oy));
    gc->StrokeLine(xOf(ox), yOf(oy) - dip(5), xOf(ox), yOf(oy) + dip(5));
  }
  // Without a fit the dead zone is 30 degrees to each side of zero, a third of the radius.
  const double dead = v.fitted ? v.deadZone : 30.0;
  gc->SetPen(wxPen(kDeadColour, thin, wxPENSTYLE_SHORT_DASH));
  gc->SetBrush(wxBrush(wxColour(kDeadColour.Red(), kDeadColour.Green(), kDeadColour.Blue(), 60)));
  box(xOf(ox + dead), yOf(oy - dead), xOf(ox - dead), yOf(oy + dead));
  gc->SetBrush(*wxTRANSPARENT_BRUSH);
  if (v.measuring) {
    gc->SetPen(wxPen(kSeenColour, wide, wxPENSTYLE_SHORT_DASH));
    box(xOf(v.seenHigh[0]), yOf(v.seenLow[1]), xOf(v.seenLow[0]), yOf(v.seenHigh[1]));
  }

  double y = cy + radius + dip(4);
  if (v.live) {
    const double px = xOf(v.angle[0]), py = yOf(v.angle[1]);
    // Compared with exactly 0, so a speed of 0.3 colours the point and draws its line although the
    // text shows 0.
    const bool moving = v.speed[0] != 0 || v.speed[1] != 0;
    if (moving) {
      gc->SetPen(wxPen(text, wide));
      gc->StrokeLine(xOf(ox), yOf(oy), px, py);
    }
    const double dot = dip(6);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(moving ? kPointColour : text));
    gc->DrawEllipse(px - dot, py - dot, 2 * dot, 2 * dot);
    gc->DrawText(wxString::Format("tilt %.1f, %.1f deg", v.angle[0], v.angle[1]), dip(kMargin), y);
    gc->DrawText(
        wxString::Format("speed %.0f, %.0f px/s", WholeSpeed(v.speed[0]), WholeSpeed(v.speed[1])),
        dip(kMargin), y + dip(kTextLine));
  } else {
    gc->DrawText("no packets", dip(kMargin), y);
  }
  gc->SetFont(GetFont(), kDeadColour);
  // The legend keeps the third line even when "no packets" fills only the first, so it does not
  // jump when packets start or stop.
  gc->DrawText(TiltDialLegend(v), dip(kMargin), y + 2 * dip(kTextLine));
}
