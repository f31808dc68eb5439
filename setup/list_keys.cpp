/*
 * Handles the keys in the window's char hook, which runs before the focused control sees them. The
 * target row comes from the selected row or, failing that, the focused one, and the list's state
 * is then set directly. Other keys are skipped on to their usual handling.
 */
#include "setup/list_keys.h"

#include <algorithm>

namespace {

// The row that `key` selects in `list`, or -1 when the key is not one of ours.
long RowFor(const wxListCtrl& list, int key) {
  const long count = list.GetItemCount();
  long current = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  const bool selected = current >= 0;
  if (!selected) current = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  if (current < 0 || current >= count) return 0;
  switch (key) {
    case WXK_DOWN:
      // Steps only from a selected row; one that merely has the focus is selected first. With 3
      // rows and row 2 selected, min(3, 2) stays at 2.
      return selected ? std::min(current + 1, count - 1) : current;
    case WXK_UP:
      return selected ? std::max(current - 1, 0L) : current;
    default:
      return current;
  }
}

}  // namespace

void SelectRowsByKeys(wxWindow* window, wxListCtrl* list) {
  window->Bind(wxEVT_CHAR_HOOK, [list](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool ours = event.GetModifiers() == wxMOD_NONE &&
                      (key == WXK_DOWN || key == WXK_UP || key == WXK_SPACE);
    wxWindow* focus = wxWindow::FindFocus();
    const bool onList = focus && (focus == list || list->IsDescendant(focus));
    // An empty list is turned away here, so RowFor's fallback to row 0 names a real row.
    if (!ours || !onList || !list->IsEnabled() || list->GetItemCount() == 0) {
      event.Skip();
      return;
    }
    const long row = RowFor(*list, key);
    if (list->GetItemState(row, wxLIST_STATE_SELECTED) == 0)
      list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    else
      list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    list->EnsureVisible(row);
  });
}
