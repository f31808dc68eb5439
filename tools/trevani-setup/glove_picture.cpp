#include "tools/trevani-setup/glove_picture.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "pointer/pointer_rules.h"
#include "tools/trevani-setup/cleared_paint.h"

namespace {

// Sizes in device-independent pixels; FromDIP scales them for the screen.
constexpr int kMargin = 12;
constexpr int kColumn = 74;  // one finger
constexpr int kBarWidth = 26;
constexpr int kBarHeight = 150;
constexpr int kTextLine = 16;
constexpr int kTiltRadius = 80;
constexpr int kButtonWidth = 74;
constexpr double kTiltScale = 90.0;  // degrees at the circle's edge

const wxColour kLeftColour(52, 101, 164);   // the left button's marks and fill
const wxColour kRightColour(206, 92, 0);    // the right button's
const wxColour kIdleColour(136, 138, 133);  // a finger that drives no held button

wxColour ButtonColour(PointerRules::Button button) {
  return button == PointerRules::Button::kLeft    ? kLeftColour
         : button == PointerRules::Button::kRight ? kRightColour
                                                  : kIdleColour;
}

double Clamp(double value, double low, double high) {
  if (!std::isfinite(value)) return value > 0 ? high : low;
  return std::min(std::max(value, low), high);
}

wxString Number(double value, const char* format) {
  if (std::isnan(value)) return "--";
  return wxString::Format(format, value);
}

template <typename T, std::size_t N>
bool SameValues(const T (&a)[N], const T (&b)[N]) {
  return std::equal(std::begin(a), std::end(a), std::begin(b));
}

// Every value of the two snapshots but the packet count, which the picture does not show: the
// common case of a glove held still, told apart without formatting a text.
bool SameReadings(const GloveSnapshot& a, const GloveSnapshot& b) {
  return a.live == b.live && a.rangesKnown == b.rangesKnown && a.type == b.type &&
         SameValues(a.raw, b.raw) && SameValues(a.fmin, b.fmin) && SameValues(a.fmax, b.fmax) &&
         SameValues(a.flex, b.flex) && SameValues(a.angle, b.angle) && a.dx == b.dx &&
         a.dy == b.dy && a.leftHeld == b.leftHeld && a.rightHeld == b.rightHeld;
}

}  // namespace

GlovePicture::GlovePicture(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
               "glovePicture") {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(FromDIP(
      wxSize(kMargin + 5 * kColumn + kMargin + 2 * kTiltRadius + kMargin + kButtonWidth + kMargin,
             2 * kMargin + kBarHeight + 5 * kTextLine)));
  label_ = DescribeSnapshot(snapshot_);
  SetLabel(label_);
  Bind(wxEVT_PAINT, &GlovePicture::OnPaint, this);
}

void GlovePicture::Show(const GloveSnapshot& snapshot) {
  if (SameReadings(snapshot, snapshot_)) {
    snapshot_ = snapshot;
    return;
  }
  // The label holds the values drawn, rounded as drawn (a tenth of a degree, a whole percent:
  // less than a pixel), but for the ranges while they are not known; the hand and the
  // calibration's state decide how they are drawn.
  std::string label = DescribeSnapshot(snapshot);
  const bool same =
      label == label_ && snapshot.type == snapshot_.type && snapshot.live == snapshot_.live &&
      snapshot.rangesKnown == snapshot_.rangesKnown && SameValues(snapshot.fmin, snapshot_.fmin) &&
      SameValues(snapshot.fmax, snapshot_.fmax);
  snapshot_ = snapshot;
  if (same) return;
  label_ = std::move(label);
  SetLabel(label_);
  Refresh(false);
}

void GlovePicture::OnPaint(wxPaintEvent&) {
  ++paints_;
  wxAutoBufferedPaintDC dc(this);
  const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  const std::unique_ptr<wxGraphicsContext> gc = ClearedGraphics(*this, dc);
  if (!gc) return;
  const GloveSnapshot& shot = snapshot_;
  // Device-independent pixels to this window's: FromDIP scales where the toolkit does not (GTK
  // scales by itself).
  const double scale = FromDIP(1000) / 1000.0;
  const auto dip = [scale](double v) { return v * scale; };
  const wxPen outline(text, std::max(1, FromDIP(1)));

  // The finger bars: 0 % at the bottom, 100 % at the top, out-of-range values at the ends.
  const double top = dip(kMargin + kTextLine);
  const double height = dip(kBarHeight);
  const auto yOf = [&](double percent) {
    return top + height * (1 - Clamp(percent, 0, 100) / 100);
  };
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    const double left = dip(kMargin + f * kColumn);
    const double barX = left + dip((kColumn - kBarWidth) / 2.0 - kMargin / 2.0);
    const PointerRules::Button button = PointerRules::ButtonOf(shot.type, f);
    const bool held = (button == PointerRules::Button::kLeft && shot.leftHeld) ||
                      (button == PointerRules::Button::kRight && shot.rightHeld);
    gc->DrawText(wxString::Format("Finger %d", f + 1), left, dip(kMargin - 4));

    gc->SetPen(outline);
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->DrawRectangle(barX, top, dip(kBarWidth), height);
    if (shot.live && shot.rangesKnown) {
      const double y = yOf(shot.flex[f]);
      gc->SetPen(*wxTRANSPARENT_PEN);
      gc->SetBrush(wxBrush(held ? ButtonColour(button) : kIdleColour));
      gc->DrawRectangle(barX + 1, y, dip(kBarWidth) - 2, top + height - y);
    }
    if (button != PointerRules::Button::kNone) {
      // Press solid, release dashed, in the colour of the finger's button.
      const PointerRules::Thresholds limits = PointerRules::ThresholdsOf(button);
      const int width = std::max(2, FromDIP(2));
      gc->SetPen(wxPen(ButtonColour(button), width, wxPENSTYLE_SOLID));
      gc->StrokeLine(barX - dip(6), yOf(limits.press), barX + dip(kBarWidth + 6),
                     yOf(limits.press));
      gc->SetPen(wxPen(ButtonColour(button), width, wxPENSTYLE_SHORT_DASH));
      gc->StrokeLine(barX - dip(6), yOf(limits.release), barX + dip(kBarWidth + 6),
                     yOf(limits.release));
    }
    double y = top + height + dip(4);
    if (shot.live) {
      gc->DrawText("raw " + Number(shot.raw[f], "%.0f"), left, y);
      y += dip(kTextLine);
      gc->DrawText(wxString::Format("%d-%d", shot.fmin[f], shot.fmax[f]), left, y);
      y += dip(kTextLine);
      gc->DrawText(shot.rangesKnown ? Number(shot.flex[f], "%.0f %%") : wxString("--"), left, y);
      y += dip(kTextLine);
    } else {
      y += 3 * dip(kTextLine);
    }
    gc->DrawText(button == PointerRules::Button::kLeft    ? "left"
                 : button == PointerRules::Button::kRight ? "right"
                                                          : "no button",
                 left, y);
  }

  // The tilt: where the hand points, as the pointer would go (a positive first angle moves it
  // left, a positive second one down); the square is the dead zone of each axis.
  const double radius = dip(kTiltRadius);
  const double cx = dip(kMargin + 5 * kColumn + kMargin) + radius;
  const double cy = top + radius;
  gc->SetPen(outline);
  gc->SetBrush(*wxTRANSPARENT_BRUSH);
  gc->DrawEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius);
  const double dead = radius * PointerRules::kDeadZone / kTiltScale;
  gc->SetPen(wxPen(kIdleColour, std::max(1, FromDIP(1)), wxPENSTYLE_SHORT_DASH));
  gc->DrawRectangle(cx - dead, cy - dead, 2 * dead, 2 * dead);
  gc->DrawText("tilt", cx - radius, top - dip(kTextLine) - dip(2));
  if (shot.live) {
    double px = -Clamp(shot.angle[0], -kTiltScale, kTiltScale) / kTiltScale * radius;
    double py = Clamp(shot.angle[1], -kTiltScale, kTiltScale) / kTiltScale * radius;
    const double length = std::hypot(px, py);
    if (length > radius) {
      px *= radius / length;
      py *= radius / length;
    }
    const bool moving = shot.dx != 0 || shot.dy != 0;
    if (moving) {
      gc->SetPen(wxPen(text, std::max(2, FromDIP(2))));
      gc->StrokeLine(cx, cy, cx + px, cy + py);
    }
    const double dot = dip(6);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(moving ? kRightColour : text));
    gc->DrawEllipse(cx + px - dot, cy + py - dot, 2 * dot, 2 * dot);
    gc->DrawText(wxString::Format("%.1f, %.1f deg", shot.angle[0], shot.angle[1]), cx - radius,
                 cy + radius + dip(4));
    gc->DrawText(wxString::Format("step %d, %d px", shot.dx, shot.dy), cx - radius,
                 cy + radius + dip(4 + kTextLine));
  } else {
    gc->DrawText("no packets", cx - radius, cy + radius + dip(4));
  }

  // The buttons as the rules hold them.
  const double bx = cx + radius + dip(kMargin);
  const double bw = dip(kButtonWidth), bh = dip(40);
  const struct {
    const char* name;
    bool held;
    wxColour colour;
  } buttons[] = {{"Left", shot.leftHeld, kLeftColour}, {"Right", shot.rightHeld, kRightColour}};
  for (int i = 0; i < 2; ++i) {
    const double by = top + i * (bh + dip(kMargin + kTextLine));
    gc->SetPen(wxPen(buttons[i].colour, std::max(2, FromDIP(2))));
    gc->SetBrush(buttons[i].held ? wxBrush(buttons[i].colour) : *wxTRANSPARENT_BRUSH);
    gc->DrawRoundedRectangle(bx, by, bw, bh, dip(6));
    gc->SetFont(GetFont(), buttons[i].held ? background : text);
    gc->DrawText(buttons[i].name, bx + dip(8), by + dip(4));
    gc->DrawText(buttons[i].held ? "held" : "released", bx + dip(8), by + dip(4 + kTextLine));
    gc->SetFont(GetFont(), text);
  }
}
