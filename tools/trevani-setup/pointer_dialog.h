// The pointer's feel of one glove in a dialog: the way its tilt moves the pointer (classic,
// fitted or position), each value of the fitted motion and of the position way's steadying with
// a slider and a number, Measure (hold the hand
// as it rests, then tilt it as far as is comfortable each way, as zervo-project feel --measure
// asks), and the tilt dial with the speed the hand's tilt gives now. Save writes the glove's
// group of feel.ini (the project file is never touched); a value out of range is refused with
// its range. Cancel, Escape or closing the dialog changes nothing.
//
// Threading: GUI thread only; the port is read on the live sampler's worker.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "glove/data_glove.h"
#include "pointer/feel.h"
#include "setup/feel_measure.h"
#include "setup/glove_snapshot.h"
#include "setup/live_glove.h"
#include "tools/trevani-setup/value_row.h"

class TiltDial;

class PointerDialog : public wxDialog {
 public:
  PointerDialog(wxWindow* parent, const DataGlove& glove);
  ~PointerDialog() override;

  bool saved() const { return saved_; }
  // The values as the dialog holds them now; empty, with the reason and the row of the first
  // value refused, while one is.
  std::optional<Feel> Values(std::string* problem = nullptr, int* row = nullptr) const;
  bool measuring() const { return measure_ != nullptr; }

  // The dialog's parts, for tests.
  wxRadioButton* classicChoice() const { return classic_; }
  wxRadioButton* fittedChoice() const { return fitted_; }
  wxRadioButton* positionChoice() const { return position_; }
  ValueRow& row(FeelValue value) { return *rows_[static_cast<int>(value)]; }
  ValueRow& row(SteadyValue value) { return *steadyRows_[static_cast<int>(value)]; }
  TiltDial* dial() const { return dial_; }
  wxStaticText* status() const { return status_; }
  wxButton* measureButton() const { return measureButton_; }
  wxButton* saveButton() const { return save_; }

 private:
  void ShowValues(const Feel& feel);
  // Where the dialog is larger than the screen's work area: laid out for a small screen.
  void FitToScreen(wxWindow* panel, wxBoxSizer* middle, wxStaticText* intro,
                   const wxString& introText);
  Feel Typed() const;  // the values as typed; not-a-number where one is not a number
  void SetStatus(const wxString& text);
  wxString StreamingText() const;
  void OnChanged();
  void UpdateDial();
  double PacketRate();
  void OnTimer(wxTimerEvent& event);
  void FeedMeasure();
  void EndMeasure(const wxString& why);
  void KeepFocus();
  Feel::Way ChosenWay() const;
  wxRadioButton* WayChoice(Feel::Way way) const;
  // The row of the `index`th value refused: the motion's values, then the steadying's.
  ValueRow& RowAt(int index);
  void OnMeasure(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  DataGlove glove_;
  bool canSave_ = true;  // false when feel.ini was there but could not be read
  wxString notice_;      // why the stored values could not be used, when they could not
  Feel shown_;           // the last values that were all accepted: what the dial draws
  Feel opened_;          // the values stored when the dialog opened: what Save leaves alone
  bool saved_ = false;
  LiveGlove live_;
  LiveGlove::State state_ = LiveGlove::State::kOpening;
  GloveSnapshot shot_;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> arrivals_;
  std::unique_ptr<setup::FeelMeasure> measure_;
  std::chrono::steady_clock::time_point measureStart_;

  wxRadioButton* classic_ = nullptr;
  wxRadioButton* fitted_ = nullptr;
  wxRadioButton* position_ = nullptr;
  std::vector<std::unique_ptr<ValueRow>> rows_;
  std::vector<std::unique_ptr<ValueRow>> steadyRows_;
  TiltDial* dial_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* measureButton_ = nullptr;
  wxButton* save_ = nullptr;
  wxTimer timer_;
};
