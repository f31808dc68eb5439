/*
 * Wraps a new status text and lets the window grow in height only, so a shorter text leaves its
 * size alone.
 */
#include "tools/trevani-setup/status_line.h"

#include <algorithm>

void SetStatusLine(wxStaticText* line, wxTopLevelWindow* window, const wxString& text) {
  line->SetLabel(text);
  line->Wrap(
      std::max(window->FromDIP(200), window->GetClientSize().GetWidth() - window->FromDIP(16)));
  const wxSize best = window->GetBestSize();
  if (best.y > window->GetSize().y) window->SetSize(window->GetSize().x, best.y);
  window->Layout();
}
