// What the set-up window's suites share beside the running toolkit: the status line as one
// line, a button pressed as a click presses it, the user's keyboard, and a scripted user at a
// modal dialog.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "tests/setup_window/setup_env.h"
#include "tools/trevani-setup/setup_frame.h"

namespace setup_test {

class NoMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override { shown.push_back(text.utf8_string()); }
  std::vector<std::string> shown;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A status line's sentence, as one line (a window wraps it to its width).
inline std::string Status(const wxStaticText* line) {
  std::string text = line->GetLabel().utf8_string();
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}
inline std::string Status(const SetupFrame& frame) { return Status(frame.status()); }

// Presses a button as its click or its mnemonic does: its command event, from the button.
inline void Press(wxButton* button) {
  ASSERT_TRUE(button->IsShownOnScreen()) << button->GetName();
  ASSERT_TRUE(button->IsEnabled()) << button->GetName() << " is disabled";
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

// The user's keyboard, typed into the display server as keys. Without a window manager the
// keyboard goes to the window under the pointer, and the X server's focus is at times lost to
// the window below; the user would bring the window back to the front, as Raise does here.
class Keyboard {
 public:
  // The pointer over `window`, near its top, where no other window of ours lies.
  void Over(wxWindow* window) {
    const wxRect rect = window->GetScreenRect();
    keys_.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, 20));
  }
  // A key, with its modifiers, as the user presses it on `on`'s window.
  void Key(wxWindow* on, int key, int modifiers = wxMOD_NONE) {
    Over(on);
    auto* window = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(on));
    ASSERT_NE(window, nullptr);
    if (!window->IsActive()) {
      window->Raise();
      RunUntil([&] { return window->IsActive(); }, 2000);
    }
    keys_.Char(key, modifiers);
  }
  void Text(const char* text) { keys_.Text(text); }
  wxUIActionSimulator& keys() { return keys_; }

 private:
  wxUIActionSimulator keys_;
};

// A user at a modal dialog: each step waits for its condition, then acts, from a timer that
// fires inside whatever event loop runs. A step that waits too long fails the test and
// cancels the dialog, so that a test never hangs in a modal loop.
class ScriptedUser : public wxTimer {
 public:
  ScriptedUser& Then(std::string what, std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    return *this;
  }
  // A first step: waits for the modal dialog named `name`, of the class D, and keeps it in
  // `dialog` for the steps after it.
  template <class D>
  ScriptedUser& ThenDialog(std::string what, const char* name, D*& dialog) {
    return Then(
        std::move(what), [&dialog, name] { return dialog = dynamic_cast<D*>(Dialog(name)); },
        [] {});
  }
  void Begin() {
    deadline_ = Clock::now() + kStepTimeout;
    Start(20);
  }
  bool done() const { return next_ >= steps_.size(); }

  static wxDialog* Dialog(const char* name) {
    return dynamic_cast<wxDialog*>(wxWindow::FindWindowByName(name));
  }

 private:
  using Clock = std::chrono::steady_clock;
  // Long enough for a box that a loaded machine or the sanitizers show late.
  static constexpr std::chrono::seconds kStepTimeout{45};
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };

  static void CancelModalDialogs() {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
  }
  static bool AnyModalDialog() {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) return true;
    return false;
  }

  void Notify() override {
    if (busy_) return;
    if (done()) {
      // After the last step the dialog ends by itself; one that stays open (a refused Add, a
      // Save that did not go through) fails the test instead of holding it up in its loop.
      if (!AnyModalDialog()) {
        Stop();
      } else if (Clock::now() > deadline_) {
        ADD_FAILURE() << "a dialog stayed open after the user's last step";
        CancelModalDialogs();
        Stop();
      }
      return;
    }
    busy_ = true;  // an action may run a nested loop of its own
    Step& step = steps_[next_];
    if (step.ready()) {
      ++next_;
      deadline_ = Clock::now() + kStepTimeout;
      step.act();
    } else if (Clock::now() > deadline_) {
      ADD_FAILURE() << "the user waited in vain: " << step.what;
      next_ = steps_.size();
      CancelModalDialogs();
      deadline_ = Clock::now();
    }
    busy_ = false;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool busy_ = false;
  Clock::time_point deadline_;
};

}  // namespace setup_test
