// The start of painting a drawn control: the window's colour as background, a graphics context
// with the control's font in the text colour.
#pragma once

#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <memory>

// Clears `dc` to the window colour; a graphics context on it with `control`'s font in the
// window text colour, or null where the system gives none (nothing then to paint). A template,
// as the buffered paint DC is a memory DC on some systems and a window DC on others.
template <class PaintDC>
std::unique_ptr<wxGraphicsContext> ClearedGraphics(wxWindow& control, PaintDC& dc) {
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (gc) gc->SetFont(control.GetFont(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  return gc;
}
