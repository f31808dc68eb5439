/*
 * Runs the set-up check on a background job and shows its lines in a list, with the chosen line in
 * full below and a plain-text copy for the clipboard. The constructor builds the window, then
 * starts the job and a timer; OnTimer waits for the job, takes its lines once and fills the list,
 * the detail and the summary. lines_ does not change after that, and since rows are inserted in
 * its order, a row number is also an index into lines_.
 */
#include "tools/trevani-setup/check_dialog.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>

#include "tools/trevani-setup/list_label.h"
#include "tools/trevani-setup/work_area_fit.h"

namespace {

enum Column { kVerdict, kWhat, kFix };

// The same words fill the list's first column and start each line of Text, which cuts or pads them
// to six characters; a longer word would lose its end there.
const char* VerdictText(setup::CheckLine::Verdict verdict) {
  switch (verdict) {
    case setup::CheckLine::kOk:
      return "ok";
    case setup::CheckLine::kFail:
      return "FAIL";
    case setup::CheckLine::kWarn:
      return "warn";
  }
  // Reached only with a value outside the three verdicts.
  return "";
}

}  // namespace

CheckDialog::CheckDialog(wxWindow* parent, const Project& project, const Project::FileState& state)
    : wxDialog(parent, wxID_ANY, "Check the set-up", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "checkDialog"),
      timer_(this) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  const int gap = FromDIP(8);
  summary_ = new wxStaticText(this, wxID_ANY,
                              "Checking the project file, the gloves' ports, "
                              "the desktop and the sound device...",
                              wxDefaultPosition, wxDefaultSize, 0, "checkSummary");
  top->Add(summary_, 0, wxALL | wxEXPAND, gap);
  auto* resultsLabel = new wxStaticText(this, wxID_ANY, "&Results:");
  top->Add(resultsLabel, 0, wxLEFT | wxRIGHT, gap);
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(820, 260)),
                         wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "checkLines");
  list_->SetLabel("Check results");
  GiveLabelsLetterTo(this, resultsLabel, list_);
  list_->InsertColumn(kVerdict, "Result", wxLIST_FORMAT_LEFT, FromDIP(60));
  list_->InsertColumn(kWhat, "What was looked at", wxLIST_FORMAT_LEFT, FromDIP(420));
  list_->InsertColumn(kFix, "Fix", wxLIST_FORMAT_LEFT, FromDIP(340));
  top->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
  // The chosen line whole: the list's columns cut long lines short.
  detail_ =
      new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "checkDetail");
  top->Add(detail_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  copy_ = new wxButton(this, wxID_COPY, "&Copy", wxDefaultPosition, wxDefaultSize, 0,
                       wxDefaultValidator, "copyButton");
  // There is nothing to copy until OnTimer has taken the lines.
  copy_->Disable();
  buttons->Add(copy_, 0, wxRIGHT, gap);
  auto* close = new wxButton(this, wxID_CLOSE, "Cl&ose", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "closeButton");
  buttons->Add(close, 0);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, gap);
  SetSizerAndFit(top);
  FitToWorkArea(this, summary_);
  // There is no Cancel button here, so Escape is pointed at Close. wxDialog ends the dialog itself
  // for these ids, which is why Close has no handler below.
  SetEscapeId(wxID_CLOSE);
  SetAffirmativeId(wxID_CLOSE);
  close->SetDefault();
  list_->SetFocus();

  Bind(wxEVT_BUTTON, &CheckDialog::OnCopy, this, wxID_COPY);
  list_->Bind(wxEVT_LIST_ITEM_SELECTED,
              [this](wxListEvent& event) { ShowDetail(event.GetIndex()); });
  Bind(wxEVT_TIMER, &CheckDialog::OnTimer, this);
  // The job holds the project by reference and the file state as its own copy, so the project has
  // to outlive the job.
  job_.Start(
      [&project, state](const std::atomic<bool>&) { return setup::CheckSetup(project, state); });
  // The result is polled for every 50 ms, so that the controls are filled on the GUI thread and
  // not on the job's.
  timer_.Start(50);
}

CheckDialog::~CheckDialog() {
  timer_.Stop();
  job_.Cancel();
}

void CheckDialog::OnTimer(wxTimerEvent&) {
  if (!job_.Ready()) return;
  // Stopping the timer before Take makes this a one-time step: no later tick asks the job for
  // lines it has already given.
  timer_.Stop();
  lines_ = job_.Take();
  done_ = true;
  list_->DeleteAllItems();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const setup::CheckLine& line = lines_[i];
    const long row = list_->InsertItem(static_cast<long>(i), VerdictText(line.verdict));
    list_->SetItem(row, kWhat, wxString::FromUTF8(line.text));
    list_->SetItem(row, kFix, wxString::FromUTF8(line.fix));
  }
  if (!lines_.empty()) {
    // The first line is chosen so that the detail is not blank. ShowDetail is also called
    // directly, so the text does not depend on the selection sending an event; a second call would
    // just set the same text.
    list_->SetItemState(0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                        wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    ShowDetail(0);
  }
  summary_->SetLabel(setup::AnyFailed(lines_)
                         ? "Something a run needs failed: each FAIL line says how to mend it."
                         : "Nothing failed: a run has what it needs.");
  copy_->Enable();
  // The new summary can differ in size from the waiting text, so the sizer has to place things
  // again.
  Layout();
}

void CheckDialog::ShowDetail(long row) {
  // A row outside lines_, such as -1 for no item, leaves the detail as it was. The sign is tested
  // before the cast, which would turn -1 into a huge index.
  if (row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return;
  const setup::CheckLine& line = lines_[static_cast<std::size_t>(row)];
  wxString text = wxString(VerdictText(line.verdict)) + ": " + wxString::FromUTF8(line.text);
  if (!line.fix.empty()) text += "\nFix: " + wxString::FromUTF8(line.fix);
  detail_->SetLabel(text);
  // Wrap puts line breaks into the label itself, so it must follow SetLabel; starting from the
  // unbroken text each time keeps old breaks from piling up. The height may then have changed,
  // hence the Layout.
  detail_->Wrap(list_->GetClientSize().x);
  Layout();
}

std::string CheckDialog::Text() const {
  std::string text;
  for (const setup::CheckLine& line : lines_) {
    std::string verdict = VerdictText(line.verdict);
    // "ok" gets four spaces and "FAIL" two, so the texts line up at the seventh character. A fix
    // goes on its own line, indented by the same six; only a failed line's fix is introduced by
    // "fix: ".
    verdict.resize(6, ' ');
    text += verdict + line.text + "\n";
    if (line.fix.empty()) continue;
    text += std::string(line.verdict == setup::CheckLine::kFail ? "      fix: " : "      ") +
            line.fix + "\n";
  }
  return text;
}

void CheckDialog::OnCopy(wxCommandEvent&) {
  // The locker holds the clipboard open until the function returns. If it cannot be opened,
  // nothing is copied.
  wxClipboardLocker locker;
  if (!locker) return;
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(Text())));
  // Flush asks the system to keep the text available after the program exits.
  wxTheClipboard->Flush();
}
