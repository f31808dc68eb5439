// Message boxes met in-process: the toolkit's dialog test hook answers them with OK instead of
// showing them, and they are recorded as they would have been shown.
#pragma once

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <functional>
#include <string>

namespace gui_test {

// A message box as the window showed it.
struct Box {
  int shown = 0;
  std::string caption;
  std::string text;
  long style = 0;
};

class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
 public:
  explicit ExpectBox(Box& box, std::function<void()> whileOpen = {})
      : box_(box), whileOpen_(std::move(whileOpen)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    ++box_.shown;
    box_.caption = dialog->GetCaption().utf8_string();
    box_.text = dialog->GetMessage().utf8_string();
    box_.style = dialog->GetMessageDialogStyle();
    if (whileOpen_) whileOpen_();
    return wxID_OK;
  }

 private:
  Box& box_;
  std::function<void()> whileOpen_;
};

}  // namespace gui_test
