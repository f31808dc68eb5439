/*
 * Runs a pointing test from the glove's events to a saved record, its figures and a suggestion.
 * StartTest scales the blocks to the canvas, makes the task and starts the driver and the timer;
 * OnTimer takes the events that have come, feeds them to the task and tells the canvas what to
 * draw. When the task is done, Finish stops both, saves the record and fills the figures, the past
 * list and the advice. OnApply writes that advice to the glove's stored feel, which the next
 * StartTest reads again.
 */
#include "tools/trevani-setup/pointing_window.h"

#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "pointer/feel_store.h"
#include "setup/glove_feel_save.h"
#include "setup/pointing_result.h"
#include "tools/trevani-setup/glove_texts.h"
#include "tools/trevani-setup/pointing_canvas.h"
#include "tools/trevani-setup/pointing_plots.h"
#include "tools/trevani-setup/status_line.h"
#include "tools/trevani-setup/work_area_fit.h"

namespace {

// Numbered above wxID_HIGHEST so that they cannot clash with the stock identifiers, such as the
// wxID_CANCEL of Close.
enum { ID_APPLY = wxID_HIGHEST + 1, ID_AGAIN };

// The glove's events are taken about as often as a screen redraws.
constexpr int kTakeMs = 15;

// The order must match the columns the constructor inserts, since ShowPast fills the cells by
// these numbers.
enum Column { kTest, kDate, kWay, kThroughput, kErrors, kChange };

// Takes a share of one, not a percentage: 0.125 gives "12.5 %".
wxString Percent(double share) { return wxString::Format("%.1f %%", share * 100); }

wxString BlockLine(const setup::PointingCondition& c, const setup::PointingSummary& s) {
  return wxString::Format(
      "%.0f px on %.0f px: %.2f bits/s, %.2f s, effective width %.1f px, ID %.2f bits, "
      "%d errors, %d overshot",
      c.width, c.distance, s.throughput, s.movementSeconds, s.effectiveWidth, s.effectiveId,
      s.errors, s.overshoots);
}

}  // namespace

PointingWindow::PointingWindow(wxWindow* parent, const DataGlove& glove,
                               std::vector<setup::PointingCondition> conditions)
    : wxDialog(
          parent, wxID_ANY,
          wxString::Format("Pointing test of glove %d \"%s\"", glove.id, ShownLabel(glove.label)),
          wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
          "pointingWindow"),
      glove_(glove),
      conditions_(std::move(conditions)),
      timer_(this) {
  const int gap = FromDIP(8);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  canvas_ = new PointingCanvas(this);
  top->Add(canvas_, 1, wxEXPAND);

  // The figures scroll where the screen is too small for them.
  side_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxVSCROLL | wxTAB_TRAVERSAL, "pointingFigures");
  side_->SetScrollRate(0, FromDIP(10));
  wxWindow* const panel = side_;
  auto* side = new wxBoxSizer(wxVERTICAL);
  // The targets come first: the figures take at most two fifths of the screen's width.
  const wxRect area = WorkAreaOf(parent ? parent : this);
  // At the normal scale, a screen 1920 px wide gives the column its 380 px, and one 800 px wide
  // gives 320.
  sideWidth_ = std::min(FromDIP(380), area.width * 2 / 5);
  const int sideWidth = sideWidth_;
  results_ = new wxStaticText(panel, wxID_ANY, "No results yet.", wxDefaultPosition, wxDefaultSize,
                              0, "results");
  side->Add(results_, 0, wxEXPAND | wxALL, gap);
  endPoints_ = new EndPointPlot(panel);
  side->Add(endPoints_, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
  throughputs_ = new ThroughputPlot(panel);
  side->Add(throughputs_, 1, wxEXPAND | wxALL, gap);
  auto* pastLabel = new wxStaticText(panel, wxID_ANY, "&Past tests:");
  side->Add(pastLabel, 0, wxLEFT | wxRIGHT, gap);
  past_ =
      new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(sideWidth - 2 * gap, FromDIP(140)),
                     wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "pastTests");
  past_->SetLabel("Past tests");
  const struct {
    const char* title;
    wxListColumnFormat format;
    int width;
  } columns[] = {{"Test", wxLIST_FORMAT_RIGHT, 40},   {"Date", wxLIST_FORMAT_LEFT, 150},
                 {"Way", wxLIST_FORMAT_LEFT, 60},     {"Bits/s", wxLIST_FORMAT_RIGHT, 55},
                 {"Errors", wxLIST_FORMAT_RIGHT, 60}, {"Change", wxLIST_FORMAT_LEFT, 300}};
  for (const auto& c : columns)
    past_->InsertColumn(past_->GetColumnCount(), c.title, c.format, FromDIP(c.width));
  side->Add(past_, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
  suggestion_ =
      new wxStaticText(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "suggestion");
  side->Add(suggestion_, 0, wxEXPAND | wxALL, gap);
  auto* buttons = new wxWrapSizer(wxHORIZONTAL);
  const auto button = [&](wxWindowID id, const char* text, const char* name) {
    auto* b = new wxButton(panel, id, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           name);
    buttons->Add(b, 0, wxRIGHT | wxBOTTOM, gap);
    return b;
  };
  apply_ = button(ID_APPLY, "&Apply suggestion", "applyButton");
  again_ = button(ID_AGAIN, "&Test again", "againButton");
  button(wxID_CANCEL, "&Close", "closeButton");
  // Nothing can be applied until Finish has advice for a finished test.
  apply_->Disable();
  side->Add(buttons, 0, wxALL, gap);
  status_ =
      new wxStaticText(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "pointingStatus");
  side->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
  // Only the width is set here; each plot keeps the least height DrawnPlot gave it.
  for (wxWindow* plot : {static_cast<wxWindow*>(endPoints_), static_cast<wxWindow*>(throughputs_)})
    plot->SetMinSize(wxSize(sideWidth - 2 * gap, plot->GetMinSize().y));
  past_->SetMinSize(wxSize(sideWidth - 2 * gap, FromDIP(100)));
  side_->SetSizer(side);
  // The scroll bar's width is added so that the figures keep their full width when it shows.
  side_->SetMinSize(wxSize(sideWidth + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), -1));
  canvas_->SetMinSize(wxSize(area.width - side_->GetMinSize().x, -1));
  top->Add(side_, 0, wxEXPAND);
  SetSizer(top);
  // Escape then does what the Close button does.
  SetEscapeId(wxID_CANCEL);

  // As large as the screen allows.
  SetSize(area);
  Layout();
  const int wrap = sideWidth - 2 * gap;
  results_->Wrap(wrap);

  Bind(wxEVT_BUTTON, &PointingWindow::OnApply, this, ID_APPLY);
  Bind(wxEVT_BUTTON, &PointingWindow::OnAgain, this, ID_AGAIN);
  Bind(wxEVT_TIMER, &PointingWindow::OnTimer, this);
  Bind(wxEVT_CLOSE_WINDOW, &PointingWindow::OnClose, this);

  std::string error;
  // Past tests that cannot be loaded are reported, but do not keep a new test from starting.
  if (!setup::LoadPointingTests(glove_.id, pastTests_, error)) SetStatus(wxString::FromUTF8(error));
  ShowPast();
  again_->SetFocus();
  // The canvas has its size once the window is shown.
  CallAfter([this] { StartTest(); });
}

// The dialog can be destroyed without a close event, so the timer and the driver are stopped here
// as well as in OnClose.
PointingWindow::~PointingWindow() {
  timer_.Stop();
  driver_.Stop();
}

void PointingWindow::SetStatus(const wxString& text) {
  SetStatusLine(status_, this, text);
  // Wrapping can change the text's height, so the scrolled column is measured and laid out again
  // after it.
  status_->Wrap(sideWidth_ - 2 * FromDIP(8));
  side_->FitInside();
  Layout();
}

void PointingWindow::StartTest() {
  // Test again may come in the middle of a test: the old run is stopped first, and its task is
  // replaced below without being saved.
  timer_.Stop();
  driver_.Stop();
  std::string problem;
  // Read afresh for each test, so that values just saved by OnApply are the ones the next test
  // runs with.
  feel_ = ReadFeel(glove_.id, &problem);
  if (!problem.empty())
    SetStatus(wxString::FromUTF8(Sentence(problem)) + " The glove moves the classic way.");
  const wxSize size = canvas_->GetClientSize();
  // Room for three lines of the canvas's words. With a canvas 1000 px high and a character height
  // of 20, header is 60, the fit gets 880 px and the centre lies at 530, so a layout 880 px high
  // spans 90 to 970, below the words.
  const double header = 3.0 * canvas_->GetCharHeight();
  // FromDIP gives whole pixels, so a large length is converted and divided to keep the fraction:
  // 1.5 on a screen at 150 %.
  const double dip = FromDIP(1000) / 1000.0;
  const double scale = setup::FittingPointingScale(conditions_, dip, size.x, size.y - 2 * header);
  // The share is taken of the normal size on this screen: a scale of 1.2 where dip is 1.5 is
  // reported as 80 %.
  if (scale < dip)
    SetStatus(wxString::Format(
        "The screen is too small for the test's targets and circles: they are drawn at %.0f %% "
        "of their size.",
        scale / dip * 100));
  const setup::PointingPoint centre{size.x / 2.0, header + (size.y - header) / 2.0};
  // A copy is scaled and conditions_ stays at the normal scale; otherwise each Test again would
  // scale the sizes once more.
  std::vector<setup::PointingCondition> scaled = conditions_;
  for (setup::PointingCondition& c : scaled) {
    c.width *= scale;
    c.distance *= scale;
  }
  // The canvas still points to the old task, which is destroyed here, so the new one must reach it
  // through Set below before the next paint.
  task_ = std::make_unique<setup::PointingTask>(centre, scaled);
  cursor_ = centre;
  finished_ = false;
  stopped_ = false;
  apply_->Disable();
  // The size is at least 1 by 1, even if the canvas has no area yet.
  driver_.Start(glove_, feel_, centre, std::max(1, size.x), std::max(1, size.y));
  canvas_->Set(task_.get(), cursor_, false, wxString::Format("Opening COM%d...", glove_.comport));
  timer_.Start(kTakeMs);
}

void PointingWindow::OnTimer(wxTimerEvent&) {
  // A tick after Finish would find the task still done and save the same test a second time.
  if (!task_ || finished_) return;
  std::vector<setup::PointingEvent> events;
  setup::LiveSample::State state;
  std::string error;
  driver_.Take(events, state, error);
  for (const setup::PointingEvent& e : events) {
    cursor_ = e.at;
    // An event that has not settled still moves the drawn cursor, but the task sees neither its
    // movement nor its selection.
    if (!e.settled) continue;
    // The task gets the position before the selection made there, both with the event's own time
    // rather than the tick's, as one tick can bring several events.
    task_->Move(e.at, e.seconds);
    if (e.select) task_->Select(e.at, e.seconds);
    // Events left over after the last selection belong to no target and are dropped.
    if (task_->done()) break;
  }
  // Looked at before the state, so a test whose last selection came together with a failed or
  // silent port is still kept.
  if (task_->done()) {
    Finish();
    return;
  }
  wxString line;
  if (state == setup::LiveSample::kFailed || state == setup::LiveSample::kSilent) {
    timer_.Stop();
    driver_.Stop();
    stopped_ = true;
    line = wxString::FromUTF8(state == setup::LiveSample::kFailed
                                  ? PortFailedText(glove_.comport, error)
                                  : SilentGloveText(glove_.comport)) +
           " The test stopped; nothing was kept.";
    // Without a task the canvas draws no targets; only Test again starts a new run.
    canvas_->Set(nullptr, cursor_, false, line);
    SetStatus(line);
    return;
  }
  const int blocks = static_cast<int>(task_->conditions().size());
  // Read only after the test for done() above. The sizes are the scaled ones, in the canvas's
  // pixels.
  const setup::PointingCondition& c = task_->conditions()[task_->block()];
  if (state == setup::LiveSample::kOpening)
    line = wxString::Format("Opening COM%d...", glove_.comport);
  else if (task_->resting())
    line = "Let the hand rest, still, until the first target lights.";
  else if (!task_->blockStarted())
    line = wxString::Format(
        "Block %d of %d: targets of %.0f px on a circle of %.0f px. Select the lit target to "
        "begin.",
        task_->block() + 1, blocks, c.width, c.distance);
  else
    line = wxString::Format("Block %d of %d: target %d of %d.", task_->block() + 1, blocks,
                            task_->step(), task_->targets());
  // The cursor is hidden until the glove streams, since before that it only stands at the centre
  // StartTest gave it.
  canvas_->Set(task_.get(), cursor_, state == setup::LiveSample::kStreaming, line);
}

// Ends a completed test. The figures, the plot and the advice come from the record in memory, so
// they are shown even when saving fails.
void PointingWindow::Finish() {
  timer_.Stop();
  driver_.Stop();
  finished_ = true;
  setup::PointingRecord record;
  record.date = setup::PointingDateNow();
  record.glove = glove_.id;
  // The feel read when the test started, which is what the hand worked with, even if the stored
  // values have changed since.
  record.feel = feel_;
  record.restDrift = task_->restDrift();
  record.conditions = task_->conditions();
  record.trials = task_->trials();
  std::string error;
  if (setup::SavePointingTest(record, error)) {
    ++testsSaved_;
    // Only a saved test joins the past ones, and only after the save, as the number shown in the
    // message and the list is not set above.
    pastTests_.push_back(record);
    SetStatus(wxString::Format("Saved as test %d in ", record.number) +
              wxString::FromUTF8(setup::PointingFilePath(glove_.id)) + ".");
  } else {
    SetStatus(wxString::FromUTF8(error));
  }
  const setup::PointingResult result = record.Result();
  const setup::PointingSummary& o = result.overall;
  wxString text = wxString::Format(
      "Throughput %.2f bits/s; movement time %.2f s; errors %d of %d (%s); %d overshot; "
      "effective width %.1f px, ID %.2f bits.",
      o.throughput, o.movementSeconds, o.errors, o.trials, Percent(o.errorRate), o.overshoots,
      o.effectiveWidth, o.effectiveId);
  // Blocks and conditions are matched by index.
  for (std::size_t b = 0; b < result.blocks.size(); ++b)
    text += "\n" + BlockLine(result.conditions[b], result.blocks[b]);
  results_->SetLabel(text);
  results_->Wrap(sideWidth_ - 2 * FromDIP(8));
  endPoints_->SetTrials(record.conditions, record.trials);
  ShowPast();
  advice_ = setup::AdviseOnPointing(feel_, result, record.restDrift);
  suggestion_->SetLabel(wxString::FromUTF8(advice_.sentence));
  suggestion_->Wrap(sideWidth_ - 2 * FromDIP(8));
  // Turned off again when the new advice has nothing to apply, even if the last test's had.
  apply_->Enable(advice_.applicable());
  canvas_->Set(nullptr, cursor_, false,
               wxString::Format("Done: %.2f bits/s, %d errors. Test again, or close with Escape.",
                                o.throughput, o.errors));
  (advice_.applicable() ? apply_ : again_)->SetFocus();
  side_->FitInside();
  Layout();
}

// Rebuilds the list and the throughput plot together from pastTests_, working out each test's
// figures again from its record.
void PointingWindow::ShowPast() {
  past_->DeleteAllItems();
  std::vector<double> throughputs;
  for (std::size_t i = 0; i < pastTests_.size(); ++i) {
    const setup::PointingRecord& r = pastTests_[i];
    const setup::PointingSummary o = r.Result().overall;
    throughputs.push_back(o.throughput);
    const long row = past_->InsertItem(static_cast<long>(i), wxString::Format("%d", r.number));
    past_->SetItem(row, kDate, wxString::FromUTF8(r.date));
    past_->SetItem(row, kWay, setup::WayName(r.feel.way));
    past_->SetItem(row, kThroughput, wxString::Format("%.2f", o.throughput));
    past_->SetItem(row, kErrors, Percent(o.errorRate));
    // The change is told against the test before, whose throughput is already in the vector; the
    // first test has none and its cell stays empty.
    if (i > 0)
      past_->SetItem(row, kChange,
                     wxString::FromUTF8(setup::DescribePointingChange(
                         pastTests_[i - 1].feel, throughputs[i - 1], r.feel, o.throughput)));
  }
  // Scrolls to the newest test; with an empty list the index would be -1.
  if (!pastTests_.empty()) past_->EnsureVisible(static_cast<long>(pastTests_.size()) - 1);
  throughputs_->SetThroughputs(throughputs);
}

void PointingWindow::OnApply(wxCommandEvent&) {
  if (!advice_.applicable()) return;
  // The check is given the feel that would result and not the change alone, so a result out of
  // range is refused.
  const FeelCheck inRange = [](const Feel& result) { return FeelProblem(result); };
  std::string error;
  Feel saved;
  if (!setup::SaveGloveFeel(glove_, advice_.change, error, inRange, &saved)) {
    SetStatus(wxString::FromUTF8(Sentence(error)) + " Nothing was changed.");
    return;
  }
  // Stays true for the rest of the window's life, through further tests, so that applied() can
  // tell it after closing.
  applied_ = true;
  // Keeps the same advice from being applied twice; Finish turns the button on again.
  apply_->Disable();
  again_->SetFocus();
  SetStatus("Saved the glove's pointer values: " + wxString::FromUTF8(DescribeFeel(saved)) +
            ". Test again to see what the change made.");
}

void PointingWindow::OnAgain(wxCommandEvent&) { StartTest(); }

void PointingWindow::OnClose(wxCloseEvent& event) {
  timer_.Stop();
  driver_.Stop();
  // Lets the dialog's own handling of the event go on and close the window.
  event.Skip();
}
