/*
 * Builds the calibration window, polls a live glove while the hand moves, and turns the finished
 * run into new finger ranges. The constructor lays out the controls, then starts the sampler and a
 * timer; each tick pulls the newest snapshot, redraws the picture and follows the port as it
 * opens, streams, falls silent or fails. OnFinish stops timer and sampler, fetches the result and
 * fills the list, and OnSave hands that result to the store. started_ gates Finish and a non-empty
 * result_ gates Save, so the steps can only run in that order.
 */
#include "tools/trevani-setup/calibrate_dialog.h"

#include <wx/sizer.h>

#include "tools/trevani-setup/status_line.h"

#include "setup/calibration.h"
#include "tools/trevani-setup/glove_picture.h"
#include "tools/trevani-setup/glove_texts.h"
#include "tools/trevani-setup/list_label.h"
#include "tools/trevani-setup/work_area_fit.h"

namespace {

// Starts above wxID_HIGHEST, so that it cannot clash with stock ids such as wxID_SAVE and
// wxID_CANCEL, which this dialog also uses.
enum { ID_FINISH = wxID_HIGHEST + 40 };
// The values are the column indices given to InsertColumn and SetItem, so their order is the order
// on screen.
enum Column { kFinger, kOld, kNew, kNote };
// 33 ms between ticks gives about 30 redraws a second.
constexpr int kRedrawMs = 33;

wxString Range(std::int32_t low, std::int32_t high) { return wxString::Format("%d-%d", low, high); }

}  // namespace

// The glove is copied into stored_, which the sampler, the status texts and the save all use.
// messages_ writes into saveMessage_, where OnSave looks after a failed save.
CalibrateDialog::CalibrateDialog(wxWindow* parent, const DataGlove& stored)
    : wxDialog(parent, wxID_ANY,
               wxString::Format("Calibrate glove %d \"%s\"", stored.id, ShownLabel(stored.label)),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "calibrateDialog"),
      stored_(stored),
      messages_([this](const wxString& text) { saveMessage_ = text; }),
      timer_(this) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  const int gap = FromDIP(8);
  top->Add(new wxStaticText(this, wxID_ANY,
                            "Open the hand flat, then make a fist; do it a few times. Then "
                            "choose Finish to see the new ranges."),
           0, wxALL, gap);
  // The picture and the ranges scroll together where the screen is too small for them, so
  // that the status line and the buttons stay in view.
  auto* panel = NewScrollingPanel(this, "calibratePanel");
  auto* inner = new wxBoxSizer(wxVERTICAL);
  picture_ = new GlovePicture(panel);
  inner->Add(picture_, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
  auto* rangesLabel = new wxStaticText(panel, wxID_ANY, "&Finger ranges, old and new:");
  inner->Add(rangesLabel, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  ranges_ = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(640, 140)),
                           wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "rangeList");
  ranges_->SetLabel("Finger ranges");
  GiveLabelsLetterTo(this, rangesLabel, ranges_);
  ranges_->InsertColumn(kFinger, "Finger", wxLIST_FORMAT_LEFT, FromDIP(60));
  ranges_->InsertColumn(kOld, "Old range", wxLIST_FORMAT_LEFT, FromDIP(90));
  ranges_->InsertColumn(kNew, "New range", wxLIST_FORMAT_LEFT, FromDIP(90));
  ranges_->InsertColumn(kNote, "Note", wxLIST_FORMAT_LEFT, FromDIP(390));
  inner->Add(ranges_, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
  panel->SetSizer(inner);
  // The whole panel in view where the screen has room for it.
  panel->SetMinSize(inner->GetMinSize());
  top->Add(panel, 1, wxEXPAND);
  status_ = new wxStaticText(this, wxID_ANY, wxString::Format("Opening COM%d...", stored.comport),
                             wxDefaultPosition, wxDefaultSize, 0, "calibrateStatus");
  top->Add(status_, 0, wxEXPAND | wxALL, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  finish_ = new wxButton(this, ID_FINISH, "F&inish", wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, "finishButton");
  save_ = new wxButton(this, wxID_SAVE, "&Save", wxDefaultPosition, wxDefaultSize, 0,
                       wxDefaultValidator, "saveButton");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "cancelButton");
  // Finish waits for OnTimer to see known ranges; Save waits for OnFinish to have a result.
  finish_->Disable();
  save_->Disable();
  buttons->Add(finish_, 0, wxRIGHT, gap);
  buttons->Add(save_, 0, wxRIGHT, gap);
  buttons->Add(cancel, 0);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, gap);
  SetSizerAndFit(top);
  FitToWorkArea(this, status_);
  SetEscapeId(wxID_CANCEL);

  Bind(wxEVT_BUTTON, &CalibrateDialog::OnFinish, this, ID_FINISH);
  Bind(wxEVT_BUTTON, &CalibrateDialog::OnSave, this, wxID_SAVE);
  Bind(wxEVT_TIMER, &CalibrateDialog::OnTimer, this);
  Bind(wxEVT_CLOSE_WINDOW, &CalibrateDialog::OnClose, this);
  // A snapshot with nothing but the glove's type gives the picture something to draw until the
  // first poll succeeds.
  GloveSnapshot idle;
  idle.type = stored.type;
  picture_->Show(idle);
  // Sampling and the timer start last, when every control that a tick touches exists.
  live_.Start(stored_, true);
  timer_.Start(kRedrawMs);
}

// Cancel and a successful save end the dialog without a close event, so the sampler is stopped
// here too; after OnFinish or OnClose this is a second Stop. The timer goes first, so that no tick
// polls a stopped sampler.
CalibrateDialog::~CalibrateDialog() {
  timer_.Stop();
  live_.Stop();
}

void CalibrateDialog::SetStatus(const wxString& text) { SetStatusLine(status_, this, text); }

void CalibrateDialog::OnTimer(wxTimerEvent&) {
  GloveSnapshot shot;
  LiveGlove::State state;
  std::string error;
  // The state variable has no value of its own before Poll, so nothing below may run when Poll
  // returns false; the dialog then stays as it is until the next tick.
  if (!live_.Poll(shot, state, error)) return;
  picture_->Show(shot);
  switch (state) {
    case LiveGlove::State::kStreaming:
      // started_ latches, so Finish is enabled and the text set once and not on every tick. Before
      // that, zero packets shows the waiting text; with, say, 5 packets and the ranges still
      // unknown, neither branch runs and the earlier text stays.
      if (shot.rangesKnown && !started_) {
        started_ = true;
        finish_->Enable();
        finish_->SetDefault();
        SetStatus("Calibrating: the ranges widen as the fingers move.");
      } else if (!started_ && shot.packets == 0) {
        SetStatus(wxString::Format("COM%d is open; waiting for the glove's first packets...",
                                   stored_.comport));
      }
      break;
    case LiveGlove::State::kSilent:
      // Silence ends the run: with the timer stopped no later tick can overwrite this text, and
      // Finish goes off even if started_ was already true.
      timer_.Stop();
      finish_->Disable();
      SetStatus(wxString::FromUTF8(SilentGloveText(stored_.comport)) +
                " The ranges were not changed.");
      break;
    case LiveGlove::State::kFailed:
      timer_.Stop();
      SetStatus(wxString::FromUTF8(PortFailedText(stored_.comport, error)) +
                " The ranges were not changed.");
      break;
    case LiveGlove::State::kOpening:
    case LiveGlove::State::kStopped:
      break;
  }
}

void CalibrateDialog::OnFinish(wxCommandEvent&) {
  if (!started_) return;
  timer_.Stop();
  // Sampling must end before the result is read, so that the ranges listed are the final ones.
  live_.Stop();
  result_ = live_.CalibrationResult();
  ranges_->DeleteAllItems();
  for (std::size_t f = 0; f < result_.size(); ++f) {
    const setup::FingerCalibration::Finger& finger = result_[f];
    // The index counts from 0 and the shown number from 1: result_[0] is finger "1".
    const long row = ranges_->InsertItem(static_cast<long>(f), wxString::Format("%zu", f + 1));
    ranges_->SetItem(row, kOld, Range(finger.oldMin, finger.oldMax));
    ranges_->SetItem(row, kNew, Range(finger.newMin, finger.newMax));
    ranges_->SetItem(row, kNote, finger.kept ? wxString::FromUTF8(finger.reason) : wxString());
  }
  // There is no way back to sampling from here: the timer and the sampler are stopped, and another
  // try needs a new dialog. Save becomes the default button and takes the focus, so Enter saves.
  finish_->Disable();
  save_->Enable();
  save_->SetDefault();
  save_->SetFocus();
  // The reasons in full, for a note that the column cuts short.
  std::string kept;
  // If only the third finger is kept, the text starts "Finger 3 keeps its old range: ", then its
  // reason; if none is kept, only the closing sentence is shown.
  for (std::size_t f = 0; f < result_.size(); ++f)
    if (result_[f].kept)
      kept +=
          "Finger " + std::to_string(f + 1) + " keeps its old range: " + result_[f].reason + ". ";
  SetStatus(wxString::FromUTF8(kept) +
            "Save writes the new ranges into the project file; Cancel keeps the old ones.");
}

// A failed save leaves the dialog open with result_ untouched, so Save can be pressed again.
// saveMessage_ is cleared once shown, or the next failure could repeat an old reason.
void CalibrateDialog::OnSave(wxCommandEvent&) {
  if (result_.empty()) return;
  std::string error;
  if (!setup::SaveCalibration(stored_, result_, messages_, error)) {
    wxString text = wxString::FromUTF8(Sentence(error));
    if (!saveMessage_.empty()) text += " " + saveMessage_ + ".";
    saveMessage_.clear();
    SetStatus(text);
    return;
  }
  // Set before the modal loop ends, so the caller can go by saved() or by the return code.
  saved_ = true;
  EndModal(wxID_SAVE);
}

void CalibrateDialog::OnClose(wxCloseEvent& event) {
  timer_.Stop();
  live_.Stop();
  // Skip passes the event on to wxDialog's own handler, which does the closing; without it the
  // window would stay open with its sampler stopped.
  event.Skip();
}
