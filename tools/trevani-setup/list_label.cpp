#include "tools/trevani-setup/list_label.h"

#include <wx/control.h>
#include <wx/event.h>

void GiveLabelsLetterTo(wxWindow* window, const wxStaticText* label, wxWindow* list) {
  wxString text;
  const int at = wxControl::FindAccelIndex(label->GetLabel(), &text);
  if (at == wxNOT_FOUND) return;
  const wxUniChar letter = wxString(text[at]).Upper()[0];
  window->Bind(wxEVT_CHAR_HOOK, [letter, list](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool ours = event.GetModifiers() == wxMOD_ALT && key > 0 && key < 0x110000 &&
                      wxString(wxUniChar(key)).Upper()[0] == letter;
    if (!ours || wxWindow::FindFocus() == list || !list->IsShownOnScreen() || !list->IsEnabled()) {
      event.Skip();
      return;
    }
    list->SetFocus();
  });
}
