// One value of a dialog as a row: its label, a slider and a number that follow each other, and
// the unit. The slider moves in whole steps of `step` between `low` and `high`; the number may
// hold any text, so that a value out of range can be typed and then refused with its reason.
//
// Threading: GUI thread only.
#pragma once

#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <functional>
#include <optional>

class wxFlexGridSizer;

class ValueRow {
 public:
  struct Look {
    const char* label;  // with its mnemonic
    const char* name;   // the controls' names: <name>Slider, <name>Number
    const char* unit;
    double low, high, step;
  };

  // Adds the row's four cells to `grid` (four columns); `changed` runs after every change of
  // either control.
  ValueRow(wxWindow* parent, wxFlexGridSizer* grid, const Look& look,
           std::function<void()> changed);

  // The number as typed; empty when it is not a number.
  std::optional<double> Value() const;
  // Shows `value` in both controls (the slider at its end for a value beyond it), without
  // telling the dialog; the number with all its digits, so that Value() gives it back as it was.
  void Set(double value);
  void Enable(bool enable);
  // Where the keyboard goes for this value: its number.
  void Focus() {
    number_->SetFocus();
    number_->SelectAll();
  }

  wxSlider* slider() const { return slider_; }
  wxTextCtrl* number() const { return number_; }
  wxStaticText* label() const { return label_; }

 private:
  void OnSlider();
  void OnNumber();
  void MoveSlider();
  int Position(double value) const;

  Look look_;
  std::function<void()> changed_;
  wxStaticText* label_ = nullptr;
  wxSlider* slider_ = nullptr;
  wxTextCtrl* number_ = nullptr;
};
