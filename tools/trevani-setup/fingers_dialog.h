// What each finger of one glove does, in a dialog: an action per finger, the switch back to the
// classic fingers (the map kept for later), and the speeds and the way of the scrolling that a
// `scroll` finger gives. Save writes only what was changed into the glove's group of feel.ini
// (the project file is never touched); a scroll speed out of range is refused with its range.
// Cancel, Escape or closing the dialog changes nothing.
//
// Threading: GUI thread only.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <memory>
#include <optional>
#include <string>

#include "glove/data_glove.h"
#include "pointer/finger_map.h"
#include "tools/trevani-setup/value_row.h"

class FingersDialog : public wxDialog {
 public:
  FingersDialog(wxWindow* parent, const DataGlove& glove);

  bool saved() const { return saved_; }
  // The map as the dialog holds it now (every finger given); empty, with the reason, while a
  // scroll speed is refused.
  std::optional<FingerMap> Values(std::string* problem = nullptr) const;

  // The dialog's parts, for tests.
  wxCheckBox* classicSwitch() const { return classic_; }
  wxChoice* fingerChoice(int finger) const { return fingers_[finger]; }  // index 0-4
  ValueRow& slowestRow() { return *slowest_; }
  ValueRow& fastestRow() { return *fastest_; }
  wxCheckBox* reverseSwitch() const { return reverse_; }
  wxStaticText* status() const { return status_; }
  wxButton* saveButton() const { return save_; }

 private:
  FingerMap Shown(const FingerMap& stored) const;  // the stored map as the controls show it
  void ShowValues(const FingerMap& map);
  void SetStatus(const wxString& text);
  void OnChanged();
  void OnSave(wxCommandEvent& event);

  DataGlove glove_;
  bool canSave_ = true;  // false when feel.ini was there but could not be read
  wxString notice_;      // why the stored map could not be used, when it could not
  FingerMap opened_;     // as shown when the dialog opened: what Save leaves alone
  bool saved_ = false;

  wxCheckBox* classic_ = nullptr;
  wxChoice* fingers_[kMappedFingers] = {};
  std::unique_ptr<ValueRow> slowest_;
  std::unique_ptr<ValueRow> fastest_;
  wxCheckBox* reverse_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* save_ = nullptr;
};
