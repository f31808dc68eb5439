/*
 * Lets the user set how one glove's tilt moves the pointer, by hand or by a guided measuring, and
 * stores what changed. Edits go through OnChanged, which reads the rows with Values, keeps the
 * last valid set in shown_ and redraws the dial from it. A timer polls the live glove into shot_
 * and state_, which feed the same dial and, while measure_ exists, the measuring. A set measure_
 * also locks the rows and Save, so it has to change before OnChanged is called. OnSave compares
 * the rows with opened_, taken at the start, and passes on only the differences.
 */
#include "tools/trevani-setup/pointer_dialog.h"

#include <wx/accel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pointer/feel_store.h"
#include "pointer/tilt_speed.h"
#include "setup/glove_feel_save.h"
#include "tools/trevani-setup/glove_texts.h"
#include "tools/trevani-setup/status_line.h"
#include "tools/trevani-setup/tilt_dial.h"
#include "tools/trevani-setup/work_area_fit.h"

namespace {

// ID_FIRST_VALUE has to stay last: the ids from it upwards are handed out by counting, first to
// the feel rows, then to the steadying rows.
enum { ID_MEASURE = wxID_HIGHEST + 50, ID_FIRST_VALUE };
constexpr int kRedrawMs = 33;

// How each value shows, in the order of FeelValue; the slider spans the widest range the value
// may take (a reach's and the fastest speed's lower ends follow other values).
struct RowLook {
  const char* label;
  const char* name;
  double low, high, step;
};
// Rows are found by casting an index to FeelValue, so an entry out of the enum's order would put
// its label and slider on another value.
constexpr RowLook kRows[kFeelValues] = {
    {"&Dead zone", "deadZone", 0, 60, 1},        {"Reach &left", "reachLeft", 2, 90, 1},
    {"Reach &right", "reachRight", 2, 90, 1},    {"Reach &up", "reachUp", 2, 90, 1},
    {"Reach do&wn", "reachDown", 2, 90, 1},      {"Sl&owest speed", "slowest", 1, 500, 1},
    {"F&astest speed", "fastest", 10, 5000, 10}, {"Cur&ve", "curve", 0.5, 4, 0.1},
    {"Centre &X", "centreX", -60, 60, 1},        {"Centre &Y", "centreY", -60, 60, 1},
};
// The same for the position way's steadying, in the order of SteadyValue.
constexpr RowLook kSteadyRows[kSteadyValues] = {
    {"Smoothing &cut-off", "minCutoff", 0, 30, 0.1},
    {"Smoothing &beta", "beta", 0, 10, 0.01},
    {"Still &zone", "still", 0, 10, 0.1},
    {"Click &hold", "clickHold", 0, 1000, 10},
};

// The mnemonics of the values' labels, for the keyboard: Alt and the letter goes to the number.
int Mnemonic(const char* label) {
  // "Cur&ve" gives V and "Sl&owest speed" gives O; a label without an ampersand gives 0.
  const wxString text = wxString::FromUTF8(label);
  const int at = text.Find('&');
  return at == wxNOT_FOUND ? 0 : static_cast<int>(wxToupper(text[at + 1]));
}

// Four significant digits, without trailing zeros: 0.123456 shows as 0.1235 and 5000 as 5000, but
// 12345 would turn into 1.234e+04.
wxString Number(double value) { return wxString::Format("%.4g", value); }

}  // namespace

PointerDialog::PointerDialog(wxWindow* parent, const DataGlove& glove)
    : wxDialog(parent, wxID_ANY,
               wxString::Format("Pointer of glove %d \"%s\"", glove.id, ShownLabel(glove.label)),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "pointerDialog"),
      glove_(glove),
      timer_(this) {
  FeelStore store;
  std::string readError, problem;
  // Only kFailed bars saving. The dialog still opens then, so the values can be tried on the dial,
  // with Save disabled and the reason in the status line.
  const bool readable = store.Load(&readError) != platform::ReadResult::kFailed;
  const Feel stored = store.StoredFeelOf(glove.id, &problem);
  canSave_ = readable;

  const int gap = FromDIP(8);
  auto* top = new wxBoxSizer(wxVERTICAL);
  // All but the status line and the buttons scroll where the screen is too small for them.
  auto* panel = NewScrollingPanel(this, "pointerPanel");
  auto* inner = new wxBoxSizer(wxVERTICAL);
  const wxString introText =
      "How the hand's tilt moves the pointer. Measure fits the centre and the reaches to the "
      "hand; then lower the fastest speed until targets stop being overshot.";
  auto* intro = new wxStaticText(panel, wxID_ANY, introText);
  intro->Wrap(FromDIP(620));
  inner->Add(intro, 0, wxALL, gap);
  // Each way a short choice with what it does wrapped beneath it, so that nothing is cut on a
  // narrow screen.
  const int wrapAt = std::min(FromDIP(560), WorkAreaOf(parent ? parent : this).width - FromDIP(60));
  const auto addWay = [&](const char* label, const char* what, long style, const char* name) {
    auto* choice = new wxRadioButton(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize,
                                     style, wxDefaultValidator, name);
    inner->Add(choice, 0, wxLEFT | wxRIGHT | wxTOP, gap / 2);
    auto* text = new wxStaticText(panel, wxID_ANY, what);
    text->Wrap(wrapAt);
    inner->Add(text, 0, wxLEFT, gap + FromDIP(24));
    return choice;
  };
  // wxRB_GROUP starts the group here and the next two choices join it by leaving the style out, so
  // the toolkit keeps one of the three set at a time. ChosenWay relies on that.
  classic_ = addWay("Class&ic",
                    "Nothing within 30 degrees of level, then a fixed step on every "
                    "packet.",
                    wxRB_GROUP, "classicChoice");
  fitted_ = addWay("&Fitted to this hand",
                   "A centre, a dead zone, a speed curve and each "
                   "direction's reach.",
                   0, "fittedChoice");
  position_ = addWay("&Position",
                     "The pointer where the hand points, steadied at rest and at "
                     "the click.",
                     0, "positionChoice");

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  auto* grid = new wxFlexGridSizer(4, FromDIP(4), 0);
  grid->AddGrowableCol(1);
  std::vector<wxAcceleratorEntry> keys;
  for (int i = 0; i < kFeelValues; ++i) {
    const FeelValue value = static_cast<FeelValue>(i);
    const RowLook& look = kRows[i];
    rows_.push_back(std::make_unique<ValueRow>(
        panel, grid,
        ValueRow::Look{look.label, look.name, FeelValueUnit(value), look.low, look.high, look.step},
        [this] { OnChanged(); }));
    // The accelerator arrives as a menu event with the row's own id, which the handler bound next
    // turns into focus on the row. It captures i by value, since the loop is long over when the
    // key comes.
    keys.emplace_back(wxACCEL_ALT, Mnemonic(look.label), ID_FIRST_VALUE + i);
    Bind(
        wxEVT_MENU, [this, i](wxCommandEvent&) { rows_[i]->Focus(); }, ID_FIRST_VALUE + i);
  }
  for (int i = 0; i < kSteadyValues; ++i) {
    const SteadyValue value = static_cast<SteadyValue>(i);
    const RowLook& look = kSteadyRows[i];
    steadyRows_.push_back(
        std::make_unique<ValueRow>(panel, grid,
                                   ValueRow::Look{look.label, look.name, SteadyValueUnit(value),
                                                  look.low, look.high, look.step},
                                   [this] { OnChanged(); }));
    // These ids go on where the feel rows' ids end: the first steadying row has ID_FIRST_VALUE +
    // kFeelValues, so no two rows share a key event.
    const int id = ID_FIRST_VALUE + kFeelValues + i;
    keys.emplace_back(wxACCEL_ALT, Mnemonic(look.label), id);
    Bind(
        wxEVT_MENU, [this, i](wxCommandEvent&) { steadyRows_[i]->Focus(); }, id);
  }
  middle->Add(grid, 1, wxEXPAND | wxALL, gap);
  dial_ = new TiltDial(panel);
  middle->Add(dial_, 0, wxALL, gap);
  inner->Add(middle, 1, wxEXPAND);
  panel->SetSizer(inner);
  // The whole panel in view where the screen has room for it.
  panel->SetMinSize(inner->GetMinSize());
  top->Add(panel, 1, wxEXPAND);

  status_ = new wxStaticText(this, wxID_ANY, wxString::Format("Opening COM%d...", glove.comport),
                             wxDefaultPosition, wxDefaultSize, 0, "pointerStatus");
  top->Add(status_, 0, wxEXPAND | wxALL, gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  measureButton_ = new wxButton(this, ID_MEASURE, "&Measure", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "measureButton");
  save_ = new wxButton(this, wxID_SAVE, "&Save", wxDefaultPosition, wxDefaultSize, 0,
                       wxDefaultValidator, "saveButton");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "cancelButton");
  measureButton_->Disable();
  save_->Enable(canSave_);
  buttons->Add(measureButton_, 0, wxRIGHT, gap * 3);
  buttons->Add(save_, 0, wxRIGHT, gap);
  buttons->Add(cancel, 0);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, gap);
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
  SetEscapeId(wxID_CANCEL);

  classic_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnChanged(); });
  fitted_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnChanged(); });
  position_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnChanged(); });
  Bind(wxEVT_BUTTON, &PointerDialog::OnMeasure, this, ID_MEASURE);
  Bind(wxEVT_BUTTON, &PointerDialog::OnSave, this, wxID_SAVE);
  Bind(wxEVT_TIMER, &PointerDialog::OnTimer, this);
  Bind(wxEVT_CLOSE_WINDOW, &PointerDialog::OnClose, this);

  // FitToScreen measures the dialog through its sizer and its frame, so the sizer has to be set
  // and fitted first.
  SetSizerAndFit(top);
  FitToScreen(panel, middle, intro, introText);
  // The baseline for OnSave: a value that still equals this one is not written.
  opened_ = stored;
  ShowValues(stored);
  WayChoice(stored.way)->SetFocus();
  // Set after ShowValues, because OnChanged writes to the same status line. A file that cannot be
  // read outranks a problem with the stored values. The notice is kept in notice_, as
  // StreamingText puts it in front of its own text once packets arrive.
  if (!readable)
    notice_ = wxString::FromUTF8(Sentence(readError)) +
              (store.damaged() ? " Nothing can be saved until the file is mended or removed."
                               : " Nothing can be saved until the file can be read.");
  else if (!problem.empty())
    notice_ = wxString::FromUTF8(Sentence(problem)) + " The glove moves the classic way.";
  if (!notice_.empty()) SetStatus(notice_);
  // The reader is started before the timer that polls it. At 33 ms a poll the dial follows the
  // hand about 30 times a second.
  live_.Start(glove_, false);
  timer_.Start(kRedrawMs);
}

// OnSave ends the dialog with EndModal, which sends no close event, so the timer and the reader
// are stopped here as well as in OnClose. After a close both are stopped twice.
PointerDialog::~PointerDialog() {
  timer_.Stop();
  live_.Stop();
}

// Classic is what remains when neither other choice is set, so its own button is not asked.
Feel::Way PointerDialog::ChosenWay() const {
  if (position_->GetValue()) return Feel::Way::kPosition;
  return fitted_->GetValue() ? Feel::Way::kFitted : Feel::Way::kClassic;
}

wxRadioButton* PointerDialog::WayChoice(Feel::Way way) const {
  if (way == Feel::Way::kPosition) return position_;
  return way == Feel::Way::kFitted ? fitted_ : classic_;
}

// One index runs over both lists, as Values reports it: below kFeelValues it is a feel row, and
// kFeelValues itself is the first steadying row.
ValueRow& PointerDialog::RowAt(int index) {
  return index < kFeelValues ? *rows_[index] : *steadyRows_[index - kFeelValues];
}

// The way is set before the closing OnChanged, which reads it to decide which rows are enabled and
// then brings shown_, the status and the dial into step.
void PointerDialog::ShowValues(const Feel& feel) {
  WayChoice(feel.way)->SetValue(true);
  for (int i = 0; i < kFeelValues; ++i) rows_[i]->Set(FeelValueOf(feel, static_cast<FeelValue>(i)));
  for (int i = 0; i < kSteadyValues; ++i)
    steadyRows_[i]->Set(SteadyValueOf(feel, static_cast<SteadyValue>(i)));
  OnChanged();
}

// A text that is no number goes in as NaN, so that it cannot pass for a default of Feel. The
// result may therefore be unusable; Values is what sorts that out.
Feel PointerDialog::Typed() const {
  Feel feel;
  feel.way = ChosenWay();
  for (int i = 0; i < kFeelValues; ++i)
    SetFeelValue(feel, static_cast<FeelValue>(i),
                 rows_[i]->Value().value_or(std::numeric_limits<double>::quiet_NaN()));
  for (int i = 0; i < kSteadyValues; ++i)
    SetSteadyValue(feel, static_cast<SteadyValue>(i),
                   steadyRows_[i]->Value().value_or(std::numeric_limits<double>::quiet_NaN()));
  return feel;
}

// Gives the typed values only if every row passes, and otherwise nullopt with the first problem
// and its row. Either pointer may be null. On success the problem is cleared, but row is left
// untouched. Disabled rows are read too, so a text that is no number is refused even while the
// classic way is chosen.
std::optional<Feel> PointerDialog::Values(std::string* problem, int* row) const {
  const Feel feel = Typed();
  // The first value refused, in the order shown: a text that is no number, or one out of range.
  for (int i = 0; i < kFeelValues; ++i) {
    const FeelValue value = static_cast<FeelValue>(i);
    std::string why;
    // Asked before the range, because Typed has put NaN in the place of this text and a message
    // about the range would not show what was typed.
    if (!rows_[i]->Value()) {
      const FeelRange range = FeelRangeOf(feel, value);
      why = wxString::Format("%s \"%s\" is not a number: give %s to %s", FeelValueName(value),
                             rows_[i]->number()->GetValue(), Number(range.low), Number(range.high))
                .utf8_string();
    } else {
      why = FeelValueProblem(feel, value);
    }
    if (why.empty()) continue;
    if (problem) *problem = why;
    if (row) *row = i;
    return std::nullopt;
  }
  for (int i = 0; i < kSteadyValues; ++i) {
    const SteadyValue value = static_cast<SteadyValue>(i);
    std::string why;
    if (!steadyRows_[i]->Value()) {
      const FeelRange range = SteadyRangeOf(value);
      why = wxString::Format("%s \"%s\" is not a number: give %s to %s", SteadyValueName(value),
                             steadyRows_[i]->number()->GetValue(), Number(range.low),
                             Number(range.high))
                .utf8_string();
    } else {
      why = SteadyValueProblem(feel, value);
    }
    if (why.empty()) continue;
    if (problem) *problem = why;
    // Counted on from the feel rows, which is the numbering RowAt undoes.
    if (row) *row = kFeelValues + i;
    return std::nullopt;
  }
  if (problem) problem->clear();
  return feel;
}

wxString PointerDialog::StreamingText() const {
  // What was wrong with the stored values stays in sight.
  return (notice_.empty() ? wxString() : notice_ + " ") +
         wxString::Format("COM%d is open: tilt the hand to see the speed it gives.",
                          glove_.comport);
}

void PointerDialog::FitToScreen(wxWindow* panel, wxBoxSizer* middle, wxStaticText* intro,
                                const wxString& introText) {
  const wxRect area = WorkAreaOf(this);
  // What the dialog needs, not its size: the toolkit keeps a window within the screen.
  const wxSize natural = GetSizer()->GetMinSize() + GetSize() - GetClientSize();
  // Both dimensions have to fit for the roomy layout to stay. Too little height alone shrinks the
  // dial and lets the panel scroll, but leaves the dial beside the values.
  if (natural.x <= area.width && natural.y <= area.height) return;
  // A narrow screen: the dial goes under the values, the text wraps to the screen.
  if (natural.x > area.width) {
    middle->SetOrientation(wxVERTICAL);
    middle->GetItem(dial_)->SetFlag(wxALL | wxALIGN_CENTER_HORIZONTAL);
    // Wrap writes its line breaks into the label, so the unbroken text goes back first; otherwise
    // the old breaks would stay among the new ones. An area 800 wide gives lines of 760 at a scale
    // of 1, and 200 is the floor.
    intro->SetLabel(introText);
    intro->Wrap(std::max(FromDIP(200), area.width - FromDIP(40)));
  }
  dial_->SetRadius(TiltDial::kSmallRadius);
  panel->SetMinSize(wxDefaultSize);
  panel->SetMinSize(panel->GetSizer()->GetMinSize());
  // The first fit left the larger layout's size as the dialog's minimum; it is dropped so that the
  // dialog can shrink to the smaller dial.
  SetMinSize(wxDefaultSize);
  GetSizer()->SetSizeHints(this);
  // What is still too large scrolls.
  FitToWorkArea(this, status_);
}

void PointerDialog::SetStatus(const wxString& text) { SetStatusLine(status_, this, text); }

// Brings everything that depends on the rows, the way or measure_ up to date. Callers that have a
// message of their own set it afterwards, since this may write to the status line.
void PointerDialog::OnChanged() {
  const Feel::Way way = ChosenWay();
  // The classic way uses none of the values and only the position way uses the steadying. During a
  // measuring all rows are locked, so that the values it started from stay in view unchanged.
  for (auto& row : rows_) row->Enable(way != Feel::Way::kClassic && !measure_);
  for (auto& row : steadyRows_) row->Enable(way == Feel::Way::kPosition && !measure_);
  save_->Enable(canSave_ && !measure_);
  std::string problem;
  if (const std::optional<Feel> feel = Values(&problem)) {
    shown_ = *feel;
    // Written only while packets stream, so that an edit does not replace the text about opening
    // the port or a silent glove. During a measuring the line belongs to its prompts.
    if (!measure_ && state_ == LiveGlove::State::kStreaming) SetStatus(StreamingText());
  } else {
    // Only the way follows a refused entry; the numbers stay at the last valid set, so the dial
    // does not get a NaN or a value out of range.
    shown_.way = way;
    if (!measure_) SetStatus(wxString::FromUTF8(Sentence(problem)));
  }
  UpdateDial();
}

// Divides the packets gained between the oldest and the newest arrival kept by the time between
// them: counts of 100 and 160 seen one second apart give 60 packets a second.
double PointerDialog::PacketRate() {
  // The packets of the last second.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  // A poll that finds the same count adds nothing, so each entry holds the time at which its count
  // was first seen.
  if (arrivals_.empty() || arrivals_.back().second != shot_.packets)
    arrivals_.emplace_back(now, shot_.packets);
  // The second entry is tested, not the first, so that the span kept still covers a full second.
  // With ages of 1.4, 1.1, 0.9 and 0 s the first is dropped and 1.1 stays, because 0.9 is within
  // the second.
  while (arrivals_.size() > 2 && now - arrivals_[1].first > std::chrono::seconds(1))
    arrivals_.pop_front();
  const double span =
      std::chrono::duration<double>(arrivals_.back().first - arrivals_.front().first).count();
  // Too short a span gives a wild rate, and a single entry gives a span of zero, which must not
  // reach the division.
  if (span < 0.2) return 0;
  return (arrivals_.back().second - arrivals_.front().second) / span;
}

void PointerDialog::UpdateDial() {
  TiltDialView view;
  view.live = shot_.live;
  view.angle[0] = shot_.angle[0];
  view.angle[1] = shot_.angle[1];
  view.fitted = !shown_.classic();  // the position way's dead zone and reaches too
  view.centre[0] = shown_.centreX;
  view.centre[1] = shown_.centreY;
  view.deadZone = shown_.deadZone;
  view.reach[0] = shown_.reachLeft;
  view.reach[1] = shown_.reachRight;
  view.reach[2] = shown_.reachUp;
  view.reach[3] = shown_.reachDown;
  if (shot_.live) {
    const TiltVelocity v = TiltVelocityOf(shown_, shot_.angle[0], shot_.angle[1], PacketRate());
    view.speed[0] = v.x;
    view.speed[1] = v.y;
  }
  if (measure_ && measure_->step() != setup::FeelMeasure::Step::kWaiting) {
    view.measuring = true;
    // The reaches seen are distances from the centre, while the dial takes angles. With a centre
    // of 5, 20 seen to the right and 30 to the left, the first axis runs from -15 to 35.
    const double cx = measure_->centreX(), cy = measure_->centreY();
    // A positive first angle moves left, a positive second one down.
    view.seenLow[0] = cx - measure_->seenRight();
    view.seenHigh[0] = cx + measure_->seenLeft();
    view.seenLow[1] = cy - measure_->seenUp();
    view.seenHigh[1] = cy + measure_->seenDown();
  }
  dial_->Show(view);
}

void PointerDialog::OnTimer(wxTimerEvent&) {
  GloveSnapshot shot;
  LiveGlove::State state;
  std::string error;
  // On false the last shot, the state and the dial stay as they are.
  if (!live_.Poll(shot, state, error)) return;
  shot_ = shot;
  // Compared before state_ is overwritten. The streaming text is thus written once on entering the
  // state, and later packets do not wipe out a message about a refused value or a finished
  // measuring.
  const bool changed = state != state_;
  state_ = state;
  switch (state) {
    case LiveGlove::State::kStreaming:
      if (changed) {
        measureButton_->Enable();
        SetStatus(StreamingText());
      }
      if (measure_) FeedMeasure();
      break;
    case LiveGlove::State::kSilent:
      timer_.Stop();
      // Cleared before EndMeasure, whose OnChanged redraws the dial from shot_; the last angle
      // would otherwise still be shown as live.
      shot_.live = false;
      if (measure_) {
        EndMeasure(wxString::FromUTF8(SilentGloveText(glove_.comport)) +
                   " The values were not changed.");
      } else {
        SetStatus(wxString::FromUTF8(SilentGloveText(glove_.comport)));
      }
      measureButton_->Disable();
      // Needed even after EndMeasure, which looked after the focus before the Measure button was
      // disabled.
      KeepFocus();
      break;
    case LiveGlove::State::kFailed:
      timer_.Stop();
      measureButton_->Disable();
      KeepFocus();
      SetStatus(wxString::FromUTF8(PortFailedText(glove_.comport, error)) +
                " The values can still be set by hand.");
      break;
    case LiveGlove::State::kOpening:
    case LiveGlove::State::kStopped:
      break;
  }
  UpdateDial();
}

// One button with two roles: without measure_ it starts a measuring, with it the press means that
// the hand has reached its limits and the result is taken.
void PointerDialog::OnMeasure(wxCommandEvent&) {
  if (measure_) {
    if (!measure_->Complete()) return;
    const setup::FeelMeasure::Outcome outcome = measure_->Result();
    if (!outcome.problem.empty()) {
      EndMeasure(wxString::FromUTF8(Sentence(outcome.problem)) + " The values were not changed.");
      return;
    }
    // Dropped before ShowValues, because OnChanged would otherwise find a measuring under way and
    // keep the rows and Save locked.
    measure_.reset();
    measureButton_->SetLabel("&Measure");
    ShowValues(outcome.feel);
    wxString text = wxString::Format(
        "Measured: centre %s, %s; reach left %s, right %s, up %s, "
        "down %s.",
        Number(outcome.feel.centreX), Number(outcome.feel.centreY), Number(outcome.feel.reachLeft),
        Number(outcome.feel.reachRight), Number(outcome.feel.reachUp),
        Number(outcome.feel.reachDown));
    for (const std::string& note : outcome.notes) text += " " + wxString::FromUTF8(Sentence(note));
    // Comes after ShowValues, whose OnChanged has just put the streaming text in this line.
    SetStatus(text + " Save keeps these values; Cancel drops them.");
    save_->SetFocus();
    return;
  }
  std::string problem;
  const std::optional<Feel> feel = Values(&problem);
  if (!feel) {
    SetStatus(wxString::FromUTF8(Sentence(problem)) + " Measure starts from valid values.");
    return;
  }
  measure_ = std::make_unique<setup::FeelMeasure>(*feel);
  measureStart_ = std::chrono::steady_clock::now();
  measureButton_->SetLabel("Done &measuring");
  // Stays disabled until FeedMeasure sees the reach step, as there is nothing to finish while the
  // hand is still at rest.
  measureButton_->Disable();
  // Called for the locking: measure_ is set now, so the rows and Save go grey. The prompt follows
  // it.
  OnChanged();
  SetStatus("Hold the hand as it rests...");
}

void PointerDialog::FeedMeasure() {
  // A steady clock, so a change of the system's time does not lengthen or cut short the rest.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - measureStart_).count();
  const setup::FeelMeasure::Step before = measure_->step();
  measure_->Feed(shot_.angle[0], shot_.angle[1], shot_.packets, seconds);
  switch (measure_->step()) {
    case setup::FeelMeasure::Step::kWaiting:
      SetStatus("Hold the hand as it rests...");
      break;
    case setup::FeelMeasure::Step::kRest:
      SetStatus(wxString::Format("Hold the hand as it rests: %.1f s more.", measure_->restLeft()));
      break;
    case setup::FeelMeasure::Step::kReach:
      // Done only on entering the step. Repeated at each poll, it would pull the keyboard back to
      // the button some 30 times a second.
      if (before != setup::FeelMeasure::Step::kReach) {
        measureButton_->Enable();
        measureButton_->SetDefault();
        measureButton_->SetFocus();
        SetStatus(wxString::Format(
            "Centre %s, %s. Now tilt the hand as far as is comfortable left, right, up and "
            "down; then choose Done measuring.",
            Number(measure_->centreX()), Number(measure_->centreY())));
      }
      break;
  }
}

// Ends a measuring without taking its values. The reset unlocks the rows through OnChanged, and
// the reason is written after it so that it is what stays in sight.
void PointerDialog::EndMeasure(const wxString& why) {
  measure_.reset();
  measureButton_->SetLabel("&Measure");
  OnChanged();
  SetStatus(why);
  KeepFocus();
}

void PointerDialog::KeepFocus() {
  // A control that was disabled under the keyboard leaves it nowhere: it goes to the way.
  const wxWindow* focus = FindFocus();
  if (!focus || !focus->IsEnabled()) WayChoice(ChosenWay())->SetFocus();
}

void PointerDialog::OnSave(wxCommandEvent&) {
  // The same conditions that disable the button, held here too for an event that comes another
  // way.
  if (!canSave_ || measure_) return;
  std::string problem;
  int row = 0;
  const std::optional<Feel> feel = Values(&problem, &row);
  if (!feel) {
    SetStatus(wxString::FromUTF8(Sentence(problem)));
    // The keyboard goes to the value refused, when it can take it.
    if (RowAt(row).number()->IsEnabled()) RowAt(row).Focus();
    return;
  }
  // Only what differs from what was shown at the start goes in, over the group as it is now:
  // a value set meanwhile by another program, and one left alone, stay as they are stored.
  FeelChange change;
  if (feel->way != opened_.way) change.way = feel->way;
  for (int i = 0; i < kFeelValues; ++i) {
    const FeelValue value = static_cast<FeelValue>(i);
    // An exact comparison. With a stored dead zone of 5 and 8 typed, only the dead zone goes into
    // the change; typing 5 again leaves it out.
    if (FeelValueOf(*feel, value) != FeelValueOf(opened_, value))
      change.Set(value, FeelValueOf(*feel, value));
  }
  for (int i = 0; i < kSteadyValues; ++i) {
    const SteadyValue value = static_cast<SteadyValue>(i);
    if (SteadyValueOf(*feel, value) != SteadyValueOf(opened_, value))
      change.Set(value, SteadyValueOf(*feel, value));
  }
  // Values that are valid in this dialog can clash with ones stored since: a reach lowered here
  // may fall below what a dead zone raised elsewhere allows. An empty text accepts the result.
  const FeelCheck inRange = [](const Feel& result) {
    const std::string problem = FeelProblem(result);
    return problem.empty() ? problem
                           : "with the values stored meanwhile by another program, " + problem;
  };
  std::string error;
  // A failed save leaves the dialog open with the typed values in place, so the user can try
  // again.
  if (!setup::SaveGloveFeel(glove_, change, error, inRange)) {
    SetStatus(wxString::FromUTF8(Sentence(error)) + " Nothing was changed.");
    return;
  }
  saved_ = true;
  EndModal(wxID_SAVE);
}

void PointerDialog::OnClose(wxCloseEvent& event) {
  timer_.Stop();
  live_.Stop();
  // Skip lets the toolkit's own close handling go on; without it the dialog would stay open with
  // its reader stopped.
  event.Skip();
}
