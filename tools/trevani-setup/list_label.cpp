/*
 * Binds a key hook to the window that turns Alt and the label's underlined letter into focus on
 * the list.
 */
#include "tools/trevani-setup/list_label.h"

#include <wx/control.h>
#include <wx/event.h>

void GiveLabelsLetterTo(wxWindow* window, const wxStaticText* label, wxWindow* list) {
  wxString text;
  const int at = wxControl::FindAccelIndex(label->GetLabel(), &text);
  if (at == wxNOT_FOUND) return;
  const wxChar letter = wxToupper(static_cast<wxChar>(text[at]));
  window->Bind(wxEVT_CHAR_HOOK, [letter, list](wxKeyEvent& event) {
    const wxChar key = event.GetUnicodeKey();  // WXK_NONE for a key that is no character
    const bool ours =
        event.GetModifiers() == wxMOD_ALT && key != WXK_NONE && wxToupper(key) == letter;
    // Skip hands the key on; without it the hook would swallow every other key typed in the
    // window.
    if (!ours || wxWindow::FindFocus() == list || !list->IsShownOnScreen() || !list->IsEnabled()) {
      event.Skip();
      return;
    }
    list->SetFocus();
  });
}
