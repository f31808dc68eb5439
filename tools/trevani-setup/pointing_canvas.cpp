/*
 * Draws the pointing test on one buffered surface: a line of words at the top, the targets of the
 * task's current block, then the cursor as a cross over them. Set only stores what to show and
 * asks for a repaint; OnPaint reads it later and changes none of it. The task is kept as a bare
 * pointer, so its owner must keep it alive until Set replaces it.
 */
#include "tools/trevani-setup/pointing_canvas.h"

#include <wx/arrstr.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <memory>

namespace {

const wxColour kBackground(255, 255, 255);
const wxColour kTargetRim(136, 138, 133);
const wxColour kLit(52, 101, 164);
const wxColour kText(46, 52, 54);
const wxColour kCursor(204, 0, 0);

}  // namespace

PointingCanvas::PointingCanvas(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
               "pointingCanvas") {
  // wxAutoBufferedPaintDC needs this style, which leaves the whole background to OnPaint to clear.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetLabel("Pointing test");
  Bind(wxEVT_PAINT, &PointingCanvas::OnPaint, this);
}

void PointingCanvas::Set(const setup::PointingTask* task, setup::PointingPoint cursor,
                         bool cursorShown, const wxString& line) {
  task_ = task;
  cursor_ = cursor;
  cursorShown_ = cursorShown;
  if (line != line_) {
    line_ = line;
    SetLabel(line.empty() ? wxString("Pointing test") : line);
  }
  Refresh(false);
}

void PointingCanvas::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(kBackground));
  dc.Clear();
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  gc->SetFont(GetFont().Larger(), kText);
  // The line in words, wrapped to the canvas's width.
  const double margin = FromDIP(12);
  const double room = GetClientSize().x - 2 * margin;
  double y = FromDIP(8);
  wxString shown;
  for (const wxString& word : wxSplit(line_, ' ')) {
    const wxString longer = shown.empty() ? word : shown + " " + word;
    double width, height;
    gc->GetTextExtent(longer, &width, &height);
    // A word wider than the room on its own is not broken: with shown empty it becomes the line,
    // so no blank line is drawn before it.
    if (width > room && !shown.empty()) {
      gc->DrawText(shown, margin, y);
      gc->GetTextExtent(shown, &width, &height);
      y += height;
      shown = word;
    } else {
      shown = longer;
    }
  }
  gc->DrawText(shown, margin, y);
  if (task_ && !task_->done() && !task_->resting()) {
    const double width = task_->conditions()[task_->block()].width;
    for (int i = 0; i < task_->targets(); ++i) {
      const setup::PointingPoint c = task_->TargetCentre(i);
      const bool lit = i == task_->litTarget();
      gc->SetPen(wxPen(lit ? kLit : kTargetRim, FromDIP(1)));
      gc->SetBrush(lit ? wxBrush(kLit) : *wxTRANSPARENT_BRUSH);
      // TargetCentre gives the middle but DrawEllipse takes the top left corner: a target 40 px
      // wide at x 100 starts at 80.
      gc->DrawEllipse(c.x - width / 2, c.y - width / 2, width, width);
    }
  }
  if (cursorShown_) {
    const double arm = FromDIP(8);
    gc->SetPen(wxPen(kCursor, FromDIP(2)));
    gc->StrokeLine(cursor_.x - arm, cursor_.y, cursor_.x + arm, cursor_.y);
    gc->StrokeLine(cursor_.x, cursor_.y - arm, cursor_.x, cursor_.y + arm);
  }
}
