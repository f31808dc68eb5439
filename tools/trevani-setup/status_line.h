// The one-sentence status line of the set-up window and its dialogs, and the project store's
// messages shown in it.
//
// Threading: GUI thread only.
#pragma once

#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <functional>

#include "platform/messages.h"

// Sets `line` to `text`, wrapped to the width of `window`, which grows (never shrinks) so that
// the whole text is seen.
void SetStatusLine(wxStaticText* line, wxTopLevelWindow* window, const wxString& text);

// Messages (a save that did not go through) handed to `show`.
class StatusMessages : public platform::Messages {
 public:
  explicit StatusMessages(std::function<void(const wxString&)> show) : show_(std::move(show)) {}
  void Show(const wxString& text) override { show_(text); }

 private:
  std::function<void(const wxString&)> show_;
};
