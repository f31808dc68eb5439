/*
 * Edits one glove's finger actions and scroll settings: it reads what is stored, shows it in
 * controls, checks it at each change and writes only the differences back. The constructor loads
 * the store, builds the controls, records the starting values in opened_ and shows them. From then
 * on Values is the one way from the controls to a FingerMap: OnChanged uses it for the status
 * line, OnSave before saving. opened_ is the baseline OnSave compares with, so it must stay as it
 * was when the dialog opened.
 */
#include "tools/trevani-setup/fingers_dialog.h"

#include <wx/accel.h>
#include <wx/sizer.h>

#include <cmath>
#include <vector>

#include "pointer/feel_store.h"
#include "pointer/finger_store.h"
#include "setup/glove_feel_save.h"
#include "tools/trevani-setup/glove_texts.h"
#include "tools/trevani-setup/status_line.h"
#include "tools/trevani-setup/work_area_fit.h"

namespace {

// One id per finger is reserved before ID_SLOWEST. With five fingers they take wxID_HIGHEST + 80
// to + 84, ID_SLOWEST is + 85 and ID_FASTEST + 86.
enum {
  ID_FIRST_FINGER = wxID_HIGHEST + 80,
  ID_SLOWEST = ID_FIRST_FINGER + kMappedFingers,
  ID_FASTEST
};

// What each action does, in the order of FingerAction.
constexpr const char* kActionTexts[kFingerActions] = {
    "Left button",
    "Right button",
    "Middle button",
    "Double click",
    "Drag: a bend holds the left button, the next lets go",
    "Scroll: the hand's tilt scrolls while bent",
    "Pause: held bent 1.5 s pauses or resumes",
    "None",
};

// Up to four significant digits without trailing zeros: 0.1 gives "0.1" and 30 gives "30".
wxString Number(double value) { return wxString::Format("%.4g", value); }

}  // namespace

FingersDialog::FingersDialog(wxWindow* parent, const DataGlove& glove)
    : wxDialog(parent, wxID_ANY,
               wxString::Format("Fingers of glove %d \"%s\"", glove.id, ShownLabel(glove.label)),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "fingersDialog"),
      glove_(glove) {
  FeelStore store;
  std::string readError, problem;
  // Only kFailed blocks saving; with any other result the dialog can save.
  const bool readable = store.Load(&readError) != platform::ReadResult::kFailed;
  // Called only for the problem it reports; its map is dropped. The controls are filled from
  // StoredFingersOf, so the user sees the stored entries even when the glove cannot use them.
  store.FingersOf(glove.id, &problem);
  const FingerMap stored = store.StoredFingersOf(glove.id);
  canSave_ = readable;

  const int gap = FromDIP(8);
  auto* top = new wxBoxSizer(wxVERTICAL);
  // All but the status line and the buttons scroll where the screen is too small for them.
  auto* panel = NewScrollingPanel(this, "fingersPanel");
  auto* inner = new wxBoxSizer(wxVERTICAL);
  auto* intro = new wxStaticText(
      panel, wxID_ANY,
      "What each finger does when it bends. A finger set to the right button acts at the right "
      "button's thresholds, every other at the left button's.");
  intro->Wrap(FromDIP(480));
  inner->Add(intro, 0, wxALL, gap);
  classic_ =
      new wxCheckBox(panel, wxID_ANY, "Use the c&lassic fingers (the map below is kept)",
                     wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "classicSwitch");
  inner->Add(classic_, 0, wxLEFT | wxRIGHT, gap);

  std::vector<wxAcceleratorEntry> keys;
  auto* fingerGrid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(8));
  fingerGrid->AddGrowableCol(1);
  wxArrayString actions;
  // An entry's place in the list is its FingerAction value: ShowValues and Values cast between the
  // two, so kActionTexts and the enum must keep the same order.
  for (const char* text : kActionTexts) actions.Add(text);
  for (int f = 0; f < kMappedFingers; ++f) {
    const wxString label = wxString::Format("Finger &%d", f + 1);
    auto* name = new wxStaticText(panel, wxID_ANY, label);
    fingers_[f] = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, actions, 0,
                               wxDefaultValidator, wxString::Format("finger%dChoice", f + 1));
    fingers_[f]->SetLabel(wxString::Format("Finger %d", f + 1));
    fingerGrid->Add(name, 0, wxALIGN_CENTER_VERTICAL);
    fingerGrid->Add(fingers_[f], 1, wxEXPAND);
    // Index 0 gets Alt+1, index 4 Alt+5, matching the digit underlined in the label. The
    // accelerator arrives as a menu event with the finger's id, and the handler below moves the
    // focus to that finger's list.
    keys.emplace_back(wxACCEL_ALT, '1' + f, ID_FIRST_FINGER + f);
    Bind(
        wxEVT_MENU, [this, f](wxCommandEvent&) { fingers_[f]->SetFocus(); }, ID_FIRST_FINGER + f);
    fingers_[f]->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnChanged(); });
  }
  inner->Add(fingerGrid, 0, wxEXPAND | wxALL, gap);

  auto* scrollGrid = new wxFlexGridSizer(4, FromDIP(4), 0);
  scrollGrid->AddGrowableCol(1);
  const ScrollRange slowest = ScrollSlowestRange();
  // The fastest speed's slider from one line a second: its lower end follows the slowest.
  const ScrollRange fastest = ScrollFastestRange(1);
  slowest_ = std::make_unique<ValueRow>(
      panel, scrollGrid,
      ValueRow::Look{"Scroll sl&owest", "scrollSlowest", "lines/s", slowest.low, slowest.high, 0.1},
      [this] { OnChanged(); });
  fastest_ = std::make_unique<ValueRow>(
      panel, scrollGrid,
      ValueRow::Look{"Scroll f&astest", "scrollFastest", "lines/s", fastest.low, fastest.high, 1},
      [this] { OnChanged(); });
  // The letters must match those marked with & in the two row labels above.
  keys.emplace_back(wxACCEL_ALT, 'O', ID_SLOWEST);
  keys.emplace_back(wxACCEL_ALT, 'A', ID_FASTEST);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { slowest_->Focus(); }, ID_SLOWEST);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { fastest_->Focus(); }, ID_FASTEST);
  inner->Add(scrollGrid, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
  reverse_ = new wxCheckBox(
      panel, wxID_ANY, "&Reverse the scrolling: a tilt down scrolls up (natural scrolling)",
      wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "reverseSwitch");
  inner->Add(reverse_, 0, wxALL, gap);
  panel->SetSizer(inner);
  // The panel asks for room for all its content, so it scrolls only when it gets less than that.
  panel->SetMinSize(inner->GetMinSize());
  top->Add(panel, 1, wxEXPAND);

  status_ =
      new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "fingersStatus");
  top->Add(status_, 0, wxEXPAND | wxALL, gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  save_ = new wxButton(this, wxID_SAVE, "&Save", wxDefaultPosition, wxDefaultSize, 0,
                       wxDefaultValidator, "saveButton");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "cancelButton");
  // Depends only on whether the file could be read. A bad speed does not disable Save: pressing it
  // then gives the reason and moves the focus to the speed.
  save_->Enable(canSave_);
  buttons->Add(save_, 0, wxRIGHT, gap);
  buttons->Add(cancel, 0);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, gap);
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
  SetEscapeId(wxID_CANCEL);

  classic_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnChanged(); });
  reverse_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnChanged(); });
  Bind(wxEVT_BUTTON, &FingersDialog::OnSave, this, wxID_SAVE);

  SetSizerAndFit(top);
  FitToWorkArea(this, status_);
  // The baseline is the map as shown, with classic actions filled in, and not the raw stored one;
  // otherwise OnSave would take every filled-in finger for a change by the user.
  opened_ = Shown(stored);
  if (!readable)
    notice_ = wxString::FromUTF8(Sentence(readError)) +
              (store.damaged() ? " Nothing can be saved until the file is mended or removed."
                               : " Nothing can be saved until the file can be read.");
  else if (!problem.empty())
    notice_ = wxString::FromUTF8(Sentence(problem)) + " The glove uses the classic fingers.";
  // Comes after notice_ is set, because ShowValues ends in OnChanged, which puts notice_ in the
  // status line.
  ShowValues(opened_);
  classic_->SetFocus();
}

FingerMap FingersDialog::Shown(const FingerMap& stored) const {
  // Every finger as it acts with the map: a finger the map does not give shows its classic
  // action, so that a change starts from the glove's hand.
  FingerMap shown = stored;
  // The copy has the map switched on, so that FingerActionOf answers from the map even when the
  // glove is set to the classic fingers. shown.on keeps its stored value: a map that is switched
  // off still shows its actions, with the classic box ticked.
  FingerMap on = stored;
  on.on = true;
  for (int f = 0; f < kMappedFingers; ++f) shown.actions[f] = FingerActionOf(on, glove_.type, f);
  return shown;
}

void FingersDialog::ShowValues(const FingerMap& map) {
  classic_->SetValue(!map.on);
  for (int f = 0; f < kMappedFingers; ++f)
    fingers_[f]->SetSelection(static_cast<int>(map.actions[f].value_or(FingerAction::kNone)));
  slowest_->Set(map.scrollSlowest);
  fastest_->Set(map.scrollFastest);
  reverse_->SetValue(map.scrollReverse);
  // Setting a check box or a choice from code sends no event in wxWidgets, so the status line is
  // brought up to date by hand.
  OnChanged();
}

// The reason given is the first one found: slowest not a number, then fastest, then the check of
// the speeds themselves. On success the problem is set to an empty string, so a caller may reuse
// its variable.
std::optional<FingerMap> FingersDialog::Values(std::string* problem) const {
  FingerMap map;
  map.on = !classic_->GetValue();
  for (int f = 0; f < kMappedFingers; ++f)
    map.actions[f] = static_cast<FingerAction>(fingers_[f]->GetSelection());
  map.scrollReverse = reverse_->GetValue();
  std::string why;
  // The message starts with the speed's name, and OnSave goes by that start to choose the row to
  // focus; change the wording in both places.
  const auto notANumber = [](const char* name, const ValueRow& row, ScrollRange range) {
    return wxString::Format("%s \"%s\" is not a number: give %s to %s", name,
                            row.number()->GetValue(), Number(range.low), Number(range.high))
        .utf8_string();
  };
  if (const std::optional<double> v = slowest_->Value())
    map.scrollSlowest = *v;
  else
    why = notANumber("scroll slowest", *slowest_, ScrollSlowestRange());
  // The fastest speed is read even when the slowest was refused, but its own refusal does not
  // replace the first. The range quoted starts from the slowest speed as typed; if that is not
  // finite, the low end of the slowest range stands in for it.
  if (const std::optional<double> v = fastest_->Value())
    map.scrollFastest = *v;
  else if (why.empty())
    why =
        notANumber("scroll fastest", *fastest_,
                   ScrollFastestRange(std::isfinite(map.scrollSlowest) ? map.scrollSlowest
                                                                       : ScrollSlowestRange().low));
  // Runs only when both texts were numbers; otherwise the map would still hold a default for the
  // unread speed, and the check would judge a value the user never typed.
  if (why.empty()) why = ScrollSpeedProblem(map);
  if (problem) *problem = why;
  if (!why.empty()) return std::nullopt;
  return map;
}

void FingersDialog::SetStatus(const wxString& text) { SetStatusLine(status_, this, text); }

// With acceptable values the line goes back to notice_, which is empty unless loading met a
// problem; so a refusal disappears as soon as it is put right, and a load problem stays in view.
void FingersDialog::OnChanged() {
  std::string problem;
  if (Values(&problem))
    SetStatus(notice_);
  else
    SetStatus(wxString::FromUTF8(Sentence(problem)));
}

void FingersDialog::OnSave(wxCommandEvent&) {
  if (!canSave_) return;
  std::string problem;
  const std::optional<FingerMap> map = Values(&problem);
  // The prefix is tested on the raw problem text, not on what Sentence makes of it. Any reason
  // that does not start with "scroll slowest" sends the focus to the fastest speed.
  if (!map) {
    SetStatus(wxString::FromUTF8(Sentence(problem)));
    // The keyboard goes to the speed refused.
    (problem.rfind("scroll slowest", 0) == 0 ? slowest_ : fastest_)->Focus();
    return;
  }
  // Only what differs from what was shown at the start goes in, over the group as it is now:
  // an entry set meanwhile by another program, and one left alone, stay as they are stored.
  FingerChange change;
  // A field left unset in the change means "leave as stored". If the dialog opened with speeds 2
  // and 20 and the user makes the second 30, only scrollFastest is set; a finger changed and then
  // set back counts as unchanged.
  if (map->on != opened_.on) change.on = map->on;
  for (int f = 0; f < kMappedFingers; ++f)
    if (map->actions[f] != opened_.actions[f]) change.actions[f] = map->actions[f];
  if (map->scrollSlowest != opened_.scrollSlowest) change.scrollSlowest = map->scrollSlowest;
  if (map->scrollFastest != opened_.scrollFastest) change.scrollFastest = map->scrollFastest;
  if (map->scrollReverse != opened_.scrollReverse) change.scrollReverse = map->scrollReverse;
  // The store refuses speeds out of range with what another program stored meanwhile.
  std::string error;
  // On failure the dialog stays open with the controls as they are, so the user can correct
  // something and save again.
  if (!setup::SaveGloveFingers(glove_, change, error)) {
    SetStatus(wxString::FromUTF8(Sentence(error)) + " Nothing was changed.");
    return;
  }
  // Set only after the store has accepted the change, so saved() stays false after Cancel or a
  // refused save.
  saved_ = true;
  EndModal(wxID_SAVE);
}
