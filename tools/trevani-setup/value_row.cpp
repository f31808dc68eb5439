/*
 * Keeps a slider and a number box on one value, with the box as the one that counts: Value() reads
 * it and not the slider. A slider move rewrites the number, a typed number moves the slider, and
 * both then run `changed_`. Neither sets off the other's handler, because ChangeValue() and the
 * slider's SetValue() send no event.
 */
#include "tools/trevani-setup/value_row.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

ValueRow::ValueRow(wxWindow* parent, wxFlexGridSizer* grid, const Look& look,
                   std::function<void()> changed)
    : look_(look), changed_(std::move(changed)) {
  const wxString name = wxString::FromUTF8(look.name);
  const wxString shown = wxStripMenuCodes(wxString::FromUTF8(look.label));
  label_ = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(look.label) + ":");
  slider_ = new wxSlider(parent, wxID_ANY, 0, 0, Position(look.high), wxDefaultPosition,
                         parent->FromDIP(wxSize(220, -1)), wxSL_HORIZONTAL, wxDefaultValidator,
                         name + "Slider");
  slider_->SetLabel(shown);
  slider_->SetToolTip(shown);
  number_ = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, parent->FromDIP(wxSize(70, -1)),
                           wxTE_RIGHT, wxDefaultValidator, name + "Number");
  number_->SetHint(shown);
  number_->SetToolTip(wxString::Format("%s, %g to %g %s", shown, look.low, look.high,
                                       wxString::FromUTF8(look.unit)));
  const int gap = parent->FromDIP(6);
  grid->Add(label_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  grid->Add(slider_, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  grid->Add(number_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  grid->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(look.unit)), 0,
            wxALIGN_CENTER_VERTICAL);
  slider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnSlider(); });
  number_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNumber(); });
}

// Positions count steps from `low`, rounded to the nearest: with low 0.5 and step 0.1, 0.8 gives 3
// even if the division comes out just under it. `step` must not be zero.
int ValueRow::Position(double value) const {
  return static_cast<int>(std::lround((value - look_.low) / look_.step));
}

namespace {

std::optional<double> Parsed(const wxString& typed) {
  const wxString text = typed.Strip(wxString::both);
  double value = 0;
  // The user's own decimal mark, or a point.
  if (!text.ToDouble(&value) && !text.ToCDouble(&value)) return std::nullopt;
  // An infinity or a NaN has no slider position, so it counts as not a number.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// The value with as many digits as it has (at least four), so that it reads back the same.
wxString AllDigits(double value) {
  // Adds a digit until the text reads back equal: 0.25 needs no more than the first try, 1.23456
  // gets six digits. Seventeen are enough for any finite double.
  for (int digits = 4; digits < 17; ++digits) {
    const wxString text = wxString::Format("%.*g", digits, value);
    if (Parsed(text) == value) return text;
  }
  return wxString::Format("%.17g", value);
}

}  // namespace

std::optional<double> ValueRow::Value() const { return Parsed(number_->GetValue()); }

void ValueRow::Set(double value) {
  number_->ChangeValue(AllDigits(value));
  MoveSlider();
}

void ValueRow::Enable(bool enable) {
  label_->Enable(enable);
  slider_->Enable(enable);
  number_->Enable(enable);
}

void ValueRow::OnSlider() {
  const double value = look_.low + slider_->GetValue() * look_.step;
  number_->ChangeValue(wxString::Format("%.4g", value));
  if (changed_) changed_();
}

void ValueRow::MoveSlider() {
  // With low 0, high 10 and step 0.5, a typed 15 gives position 30 and the slider stops at 20,
  // while the box keeps 15. Text that is not a number leaves the slider where it was.
  if (const std::optional<double> value = Value())
    slider_->SetValue(std::max(slider_->GetMin(), std::min(slider_->GetMax(), Position(*value))));
}

void ValueRow::OnNumber() {
  MoveSlider();
  if (changed_) changed_();
}
