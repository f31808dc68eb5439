#include "tools/trevani-setup/work_area_fit.h"

#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <algorithm>
#include <functional>

wxRect WorkAreaOf(const wxWindow* window) {
  int index = wxDisplay::GetFromWindow(window);
  if (index == wxNOT_FOUND && window->GetParent())
    index = wxDisplay::GetFromWindow(window->GetParent());
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

void FitToWorkArea(wxTopLevelWindow* window, wxWindow* statusLine) {
  const wxRect area = WorkAreaOf(window);
  // What the window needs, not its size: the toolkit keeps a window within the screen, cut.
  const auto needed = [window] {
    // (The sizer's own fitting size is cut to the screen too.)
    return window->GetSizer()
               ? window->GetSizer()->GetMinSize() + window->GetSize() - window->GetClientSize()
               : window->GetSize();
  };
  if (needed().x <= area.width && needed().y <= area.height) return;
  const int least = window->FromDIP(60);
  if (statusLine) statusLine->SetMinSize(wxSize(-1, 3 * statusLine->GetCharHeight()));
  // Each part that scrolls by itself gives up what the window is too large by; a narrower
  // window may wrap its texts taller, so once more after that.
  for (int pass = 0; pass < 3; ++pass) {
    const wxSize over = needed() - area.GetSize();
    if (over.x <= 0 && over.y <= 0) break;
    const std::function<void(wxWindow*)> shrink = [&](wxWindow* parent) {
      for (wxWindow* child : parent->GetChildren()) {
        if (dynamic_cast<wxListCtrl*>(child) || dynamic_cast<wxScrolledWindow*>(child)) {
          const wxSize now = child->GetEffectiveMinSize();
          child->SetMinSize(wxSize(std::max(least, now.x - std::max(0, over.x)),
                                   std::max(least, now.y - std::max(0, over.y))));
          continue;
        }
        shrink(child);
      }
    };
    shrink(window);
    window->SetMinSize(wxDefaultSize);
    window->SetSizeHints(wxDefaultSize);
    window->Fit();
  }
  const wxSize fitted = needed();
  const wxSize size(std::min(fitted.x, area.width), std::min(fitted.y, area.height));
  window->SetMinSize(size);
  window->SetSize(size);
  window->Layout();
  window->Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}

wxScrolledWindow* NewScrollingPanel(wxWindow* parent, const wxString& name) {
  auto* panel = new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL, name);
  panel->SetScrollRate(parent->FromDIP(10), parent->FromDIP(10));
  return panel;
}
