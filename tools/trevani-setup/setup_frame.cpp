/*
 * Runs the set-up window around one selected glove id. A selection event stores the id, sets the
 * buttons and starts the live feed; a timer polls that feed into the picture and the status line;
 * a deselection stops it. Reload empties and refills project_, so code that goes on after it keeps
 * ids or copies instead of pointers to gloves. Handlers whose dialog needs the port stop the feed
 * first and get it back by selecting the glove again or by calling StartFeed. While dialogOpen_ is
 * set, the project timer skips its check.
 */
#include "tools/trevani-setup/setup_frame.h"

#include <wx/accel.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "glove/label_text.h"
#include "platform/file.h"
#include "platform/run_watch.h"
#include "resources/app_icon.h"
#include "setup/calibration.h"
#include "setup/glove_port.h"
#include "setup/list_keys.h"
#include "setup/remove_glove.h"
#include "tools/trevani-setup/add_dialog.h"
#include "tools/trevani-setup/calibrate_dialog.h"
#include "tools/trevani-setup/check_dialog.h"
#include "tools/trevani-setup/fingers_dialog.h"
#include "tools/trevani-setup/glove_picture.h"
#include "tools/trevani-setup/glove_texts.h"
#include "tools/trevani-setup/list_label.h"
#include "tools/trevani-setup/pointer_dialog.h"
#include "tools/trevani-setup/pointing_window.h"
#include "tools/trevani-setup/work_area_fit.h"

namespace {

// The ids start above wxID_HIGHEST so that they cannot meet a stock id such as wxID_CLOSE, which
// this window binds as well. The three timers share the frame as their owner and are told apart by
// id alone.
enum {
  ID_GLOVES = wxID_HIGHEST + 1,
  ID_ADD,
  ID_REMOVE,
  ID_CALIBRATE,
  ID_CHECK,
  ID_POINTER,
  ID_FINGERS,
  ID_TEST,
  ID_REDRAW_TIMER,
  ID_PROJECT_TIMER,
  ID_END_RETRY_TIMER,
};

// How often a close asked for from outside looks again whether the dialogs have gone.
constexpr int kEndRetryMs = 100;

// How often the window looks whether another program has changed the project file.
constexpr int kProjectCheckMs = 1000;

// The picture is redrawn at most this often: about the pace of a screen, never per packet.
constexpr int kRedrawMs = 33;

// The values are the column indexes given to InsertColumn and SetItem, so their order has to stay
// the order in which Build inserts the columns.
enum Column { kLabel, kHand, kPort, kDevice, kState };

}  // namespace

SetupFrame::SetupFrame()
    : wxFrame(nullptr, wxID_ANY, "Trevani Glove Set-up", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "setupFrame"),
      messages_([this](const wxString& text) { SetStatus(text); }),
      project_(messages_),
      timer_(this, ID_REDRAW_TIMER),
      projectTimer_(this, ID_PROJECT_TIMER),
      endRetry_(this, ID_END_RETRY_TIMER) {
  // Build comes first because Reload fills list_ and writes to status_; the messages of project_
  // end in status_ too, so nothing may be loaded or saved before that line exists. The run watch
  // starts last, so that a state it reports finds the list and the project ready.
  Build();
  Reload();
  projectTimer_.Start(kProjectCheckMs);
  runWatch_ = platform::WatchRuns([this](const std::string& state) { OnRunState(state); });
}

SetupFrame::~SetupFrame() {
  // The run watch goes first, so that no run state is handed to a window that is being torn down.
  // The child windows are destroyed later, by the base class, so StopFeed may still write to the
  // list here.
  runWatch_.reset();
  projectTimer_.Stop();
  timer_.Stop();
  StopFeed();
}

void SetupFrame::Build() {
  SetIcons(AppIconBundle());
  auto* panel =
      new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "setupPanel");
  auto* top = new wxBoxSizer(wxVERTICAL);
  const int gap = FromDIP(8);

  auto* listLabel = new wxStaticText(panel, wxID_ANY, "&Gloves:");
  top->Add(listLabel, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  list_ = new wxListCtrl(panel, ID_GLOVES, wxDefaultPosition, FromDIP(wxSize(-1, 130)),
                         wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "gloveList");
  list_->SetLabel("Gloves");
  list_->InsertColumn(kLabel, "Label", wxLIST_FORMAT_LEFT, FromDIP(160));
  list_->InsertColumn(kHand, "Hand", wxLIST_FORMAT_LEFT, FromDIP(60));
  list_->InsertColumn(kPort, "Port", wxLIST_FORMAT_LEFT, FromDIP(70));
  list_->InsertColumn(kDevice, "Device", wxLIST_FORMAT_LEFT, FromDIP(260));
  list_->InsertColumn(kState, "Answers", wxLIST_FORMAT_LEFT, FromDIP(160));
  top->Add(list_, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  const auto button = [&](wxWindowID id, const char* text, const char* name) {
    auto* b = new wxButton(panel, id, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           name);
    buttons->Add(b, 0, wxRIGHT, gap);
    return b;
  };
  add_ = button(ID_ADD, "&Add...", "addButton");
  remove_ = button(ID_REMOVE, "&Remove", "removeButton");
  calibrate_ = button(ID_CALIBRATE, "&Calibrate...", "calibrateButton");
  check_ = button(ID_CHECK, "C&heck...", "checkButton");
  pointer_ = button(ID_POINTER, "&Pointer...", "pointerButton");
  fingers_ = button(ID_FINGERS, "&Fingers...", "fingersButton");
  test_ = button(ID_TEST, "&Test...", "testButton");
  top->Add(buttons, 0, wxALL, gap);

  top->Add(new wxStaticText(panel, wxID_ANY, "Live view of the selected glove:"), 0,
           wxLEFT | wxRIGHT, gap);
  picture_ = new GlovePicture(panel);
  top->Add(picture_, 1, wxEXPAND | wxALL, gap);

  status_ = new wxStaticText(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "status");
  top->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

  panel->SetSizer(top);
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(frameSizer);
  FitToWorkArea(this, status_);

  // Escape and Ctrl+W close the window, as the stock Close would.
  wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_ESCAPE, wxID_CLOSE},
                               {wxACCEL_CTRL, 'W', wxID_CLOSE}};
  SetAcceleratorTable(wxAcceleratorTable(2, keys));
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);

  GiveLabelsLetterTo(this, listLabel, list_);
  SelectRowsByKeys(this, list_);
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &SetupFrame::OnSelect, this);
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &SetupFrame::OnDeselect, this);
  Bind(wxEVT_BUTTON, &SetupFrame::OnAdd, this, ID_ADD);
  Bind(wxEVT_BUTTON, &SetupFrame::OnRemove, this, ID_REMOVE);
  Bind(wxEVT_BUTTON, &SetupFrame::OnCalibrate, this, ID_CALIBRATE);
  Bind(wxEVT_BUTTON, &SetupFrame::OnCheck, this, ID_CHECK);
  Bind(wxEVT_BUTTON, &SetupFrame::OnPointer, this, ID_POINTER);
  Bind(wxEVT_BUTTON, &SetupFrame::OnFingers, this, ID_FINGERS);
  Bind(wxEVT_BUTTON, &SetupFrame::OnTest, this, ID_TEST);
  Bind(wxEVT_TIMER, &SetupFrame::OnTimer, this, ID_REDRAW_TIMER);
  Bind(wxEVT_TIMER, &SetupFrame::OnProjectTimer, this, ID_PROJECT_TIMER);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { CloseOnRequest(); }, ID_END_RETRY_TIMER);
  Bind(wxEVT_CLOSE_WINDOW, &SetupFrame::OnClose, this);
  list_->SetFocus();
}

void SetupFrame::Reload() {
  StopFeed();
  // The feed has stopped before the gloves are cleared, and current is set to null with them so
  // that it cannot outlast them. The bytes read after the load are what ReloadIfChanged compares
  // the file with.
  project_.gloves.Clear();
  project_.current = nullptr;
  fileState_ = project_.Load();
  shownFile_.clear();
  platform::ReadFileBytes(Project::FileName(), shownFile_);
  FillList();
  picture_->Show(GloveSnapshot());  // no glove is selected now: none is drawn
  if (fileState_.read == platform::ReadResult::kFailed)
    SetStatus(wxString::FromUTF8(UnreadableProjectText(fileState_)));
  else if (fileState_.damaged)
    SetStatus(wxString::FromUTF8(Sentence(Project::DamagedText(project_.gloves.size()))));
}

bool SetupFrame::ReloadIfChanged() {
  std::vector<std::uint8_t> now;
  // The whole content is compared, so a file written again with the same bytes causes no reload. A
  // read that fails counts as no change: the list stays as it is and the timer looks again a
  // second later.
  if (platform::ReadFileBytes(Project::FileName(), now) == platform::ReadResult::kFailed ||
      now == shownFile_)
    return false;
  // The id and a copy of the glove are taken before Reload, which resets the selection and clears
  // the gloves. Afterwards the old pointer only tells whether a glove was selected. The id alone
  // is not enough to select again, because another program may have given it to a different glove.
  const std::int32_t keep = selectedId_;
  const DataGlove* before = Selected();
  const DataGlove kept = before ? *before : DataGlove();
  Reload();
  // The live view goes on where the selected glove is still the same one.
  const DataGlove* after = project_.GetGlove(keep);
  if (before && after && setup::SameGlove(kept, *after)) SelectGlove(keep);
  // Reload has already written its own sentence about a damaged file, and that one must stay
  // visible.
  if (!fileState_.damaged)
    SetStatus("The project file was changed by another program: the list shows it as it is now.");
  return true;
}

void SetupFrame::OnProjectTimer(wxTimerEvent&) {
  if (!dialogOpen_) ReloadIfChanged();
}

void SetupFrame::FillList() {
  list_->DeleteAllItems();
  const PortTexts ports;
  for (std::size_t i = 0; i < project_.gloves.size(); ++i) {
    const DataGlove& glove = project_.gloves[i];
    const long row = list_->InsertItem(static_cast<long>(i), ShownLabel(glove.label));
    // The row keeps the glove's id as its data, because row and id are different numbers: a glove
    // with id 3 may stand in row 1. OnSelect reads the id back from here and SelectGlove searches
    // by it.
    list_->SetItemData(row, glove.id);
    list_->SetItem(row, kHand, glove.type != 0 ? "Left" : "Right");
    list_->SetItem(row, kPort, wxString::Format("COM%d", glove.comport));
    list_->SetItem(row, kDevice, wxString::FromUTF8(ports.Of(glove.comport)));
    list_->SetItem(row, kState, "not open");
  }
  // The arrow keys move from the list's current row, and a list refilled while it has the
  // keyboard has none until it loses the keyboard and gets it back: the first row is current.
  if (list_->GetItemCount() > 0) list_->SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  selectedId_ = -1;
  UpdateButtons();
}

// The glove is looked up at each call, and the pointer leads into project_, so it must not be used
// after a Reload.
const DataGlove* SetupFrame::Selected() const { return project_.GetGlove(selectedId_); }

// Changes only the list's state; the list's own events then reach OnSelect or OnDeselect, which
// set selectedId_ and start or stop the feed. The last argument of SetItemState is a mask: 0 under
// the selected mask takes the selection away and leaves the keyboard's current row where it is.
void SetupFrame::SelectRow(long row) {
  if (row < 0) {
    const long selected = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (selected >= 0) list_->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
    return;
  }
  list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  list_->EnsureVisible(row);
}

// Add and Check work without a selected glove, so they are not touched here and stay enabled.
void SetupFrame::UpdateButtons() {
  const bool chosen = Selected() != nullptr;
  remove_->Enable(chosen);
  calibrate_->Enable(chosen);
  pointer_->Enable(chosen);
  fingers_->Enable(chosen);
  test_->Enable(chosen);
}

void SetupFrame::SetStatus(const wxString& text) {
  SetStatusLine(status_, this, text);
  // The text goes through "%s" because it can hold a glove's label, in which a percent sign must
  // not be read as a format.
  if (!text.empty()) wxLogVerbose("%s", text);
}

void SetupFrame::OnSelect(wxListEvent& event) {
  // The item data comes back as an unsigned value of pointer size; the step through long restores
  // the number that FillList stored.
  selectedId_ = static_cast<std::int32_t>(static_cast<long>(event.GetData()));
  UpdateButtons();
  StartFeed();
}

void SetupFrame::OnDeselect(wxListEvent&) {
  selectedId_ = -1;
  UpdateButtons();
  StopFeed();
}

void SetupFrame::OnRunState(const std::string& state) {
  const bool on = state == "running" || state == "paused" || state == "waiting for the glove";
  // Only a change between on and off counts: going from "running" to "paused" is on both times and
  // ends here, so the status line is not written again.
  if (on == runOn_) return;
  runOn_ = on;
  if (on) {
    // The run may want the port the live view holds: it gets it at once.
    if (!live_.Running()) return;
    // The port number is taken before SelectRow(-1), whose deselect event sets selectedId_ to -1
    // and would leave nothing to name in the message.
    const DataGlove* glove = Selected();
    const int comport = glove ? glove->comport : 0;
    StopFeed();
    // Unselected, so that selecting the glove again after the run takes it back.
    SelectRow(-1);
    // Remembered so that the end of the run is announced only when the live view really let go of
    // a glove. Selecting a glove during the run leaves the flag set, since StartFeed returns
    // before clearing it.
    gaveUp_ = true;
    SetStatus(
        wxString::Format("trevani has started a run: the live view let go of COM%d so "
                         "that the run has the glove. Select the glove again after the "
                         "run to see it here.",
                         comport));
    return;
  }
  if (gaveUp_) SetStatus("The run has ended: select the glove again to see it here.");
  gaveUp_ = false;
}

void SetupFrame::StartFeed() {
  // A feed that still runs is ended first, so one port is let go before the next is opened, and a
  // call while the feed is already running simply starts it anew.
  StopFeed();
  const DataGlove* glove = Selected();
  if (!glove) return;
  if (runOn_) {
    SetStatus("trevani runs a glove now: the live view opens no port until the run has ended.");
    return;
  }
  gaveUp_ = false;
  live_.Start(*glove, false);
  // Set to the state whose text is written just below, so OnTimer speaks up only when the feed
  // leaves kOpening. The empty snapshot carries the glove's type, so the picture has the hand's
  // type before the first packet.
  shownState_ = LiveGlove::State::kOpening;
  GloveSnapshot idle;
  idle.type = glove->type;
  picture_->Show(idle);
  SetStatus(wxString::Format("Opening COM%d...", glove->comport));
  timer_.Start(kRedrawMs);
}

void SetupFrame::StopFeed() {
  timer_.Stop();
  live_.Stop();
  // Each row is reset, not just the selected one, because the selection may already be gone:
  // OnDeselect sets selectedId_ to -1 before it comes here. This also wipes an earlier "no answer"
  // or "port does not open".
  for (long i = 0; list_ && i < list_->GetItemCount(); ++i) list_->SetItem(i, kState, "not open");
}

void SetupFrame::OnTimer(wxTimerEvent&) {
  GloveSnapshot shot;
  LiveGlove::State state;
  std::string error;
  if (!live_.Poll(shot, state, error)) return;
  picture_->Show(shot);
  // The picture follows each successful poll, up to about 30 times a second, while the list and
  // the status line are written only when the state changes. Otherwise a message set by another
  // handler would be overwritten at the next tick.
  if (state == shownState_) return;
  shownState_ = state;
  const long row = list_->FindItem(-1, selectedId_);
  const DataGlove* glove = Selected();
  const int comport = glove ? glove->comport : 0;
  const auto answers = [&](const char* text) {
    if (row >= 0) list_->SetItem(row, kState, text);
  };
  switch (state) {
    case LiveGlove::State::kStreaming:
      answers("yes");
      SetStatus(
          wxString::Format("COM%d is open: bend the fingers and tilt the hand to see what "
                           "a run would do.",
                           comport));
      break;
    case LiveGlove::State::kSilent:
      answers("no answer");
      SetStatus(wxString::FromUTF8(SilentGloveText(comport)));
      // Polling ends here while the row keeps its answer. The glove is not looked at again until
      // StartFeed runs, for example when it is selected anew.
      timer_.Stop();
      break;
    case LiveGlove::State::kFailed:
      answers("port does not open");
      SetStatus(wxString::FromUTF8(PortFailedText(comport, error)));
      timer_.Stop();
      break;
    case LiveGlove::State::kOpening:
    case LiveGlove::State::kStopped:
      break;
  }
}

void SetupFrame::SelectGlove(std::int32_t id) {
  // Searches the rows from the top by their item data. An id without a row, such as the -1 kept
  // when nothing was selected, selects nothing.
  const long row = list_->FindItem(-1, id);
  if (row >= 0) SelectRow(row);
}

bool SetupFrame::RefuseSave() {
  // Judged by the state of the last load, so the answer is as fresh as the last Reload. An empty
  // refusal means that saving is allowed.
  const std::string refusal = setup::SaveRefusal(fileState_);
  if (refusal.empty()) return false;
  SetStatus(wxString::FromUTF8(Sentence(refusal)));
  return true;
}

void SetupFrame::OnAdd(wxCommandEvent&) {
  if (RefuseSave()) return;
  // Kept because Reload forgets the selection: a cancelled dialog puts the old glove back, a
  // finished one selects the new glove instead.
  const std::int32_t keep = selectedId_;
  StopFeed();
  dialogOpen_ = true;
  AddDialog dialog(this, project_, fileState_);
  const bool added = dialog.ShowModal() == wxID_ADD;
  dialogOpen_ = false;
  const std::int32_t id = dialog.addedId();
  Reload();
  if (!added) {
    SelectGlove(keep);
    return;
  }
  // Selecting starts the feed, which writes "Opening COM..." to the status line, so the sentence
  // about the added glove has to come after it.
  SelectGlove(id);
  if (const DataGlove* glove = project_.GetGlove(id))
    SetStatus(wxString::Format("Added glove %d \"%s\" on COM%d.", id, ShownLabel(glove->label),
                               glove->comport));
}

void SetupFrame::OnRemove(wxCommandEvent&) {
  const DataGlove* glove = Selected();
  if (!glove || RefuseSave()) return;
  const std::int32_t id = glove->id;
  // Where ports are links, the link stays for whatever else uses that port.
  const wxString question = kPortLinks
                                ? wxString::Format(
                                      "Remove glove %d \"%s\" from the project? Its port link "
                                      "stays.",
                                      id, ShownLabel(glove->label))
                                : wxString::Format("Remove glove %d \"%s\" from the project?", id,
                                                   ShownLabel(glove->label));
  // The id and this copy are taken before the question, so the removal concerns the glove that was
  // named in it, whatever is selected by the time it is answered.
  const DataGlove asked = *glove;
  dialogOpen_ = true;
  wxMessageDialog ask(this, question, "Remove glove", wxYES_NO | wxNO_DEFAULT);
  const bool yes = ask.ShowModal() == wxID_YES;
  dialogOpen_ = false;
  if (!yes) return;
  StopFeed();
  setup::RemovedGlove removed;
  std::string error;
  const bool done = setup::RemoveGlove(project_, id, removed, error, &asked);
  Reload();
  // An error text is shown as it is; without one, a glove that was not found is reported as gone.
  // In the remaining case the status line is left alone, as the project's own message may already
  // stand there.
  if (!done) {
    if (!error.empty())
      SetStatus(wxString::FromUTF8(Sentence(error)));
    else if (!removed.found)
      SetStatus(
          wxString::Format("Glove %d was removed or replaced by another program meanwhile: "
                           "nothing was removed.",
                           id));
    return;
  }
  // An error can accompany a removal that went through, so it is added to the sentence and does
  // not replace it.
  wxString text = wxString::Format("Removed glove %d.", id);
  if (removed.autostartGone) text += " The session no longer starts trevani on it at login.";
  if (!error.empty()) text += " " + wxString::FromUTF8(Sentence(error));
  SetStatus(text);
}

void SetupFrame::OnCalibrate(wxCommandEvent&) {
  const DataGlove* glove = Selected();
  if (!glove || RefuseSave()) return;
  const DataGlove stored = *glove;
  // The dialog opens the port itself: the live view lets it go first.
  StopFeed();
  bool saved = false;
  dialogOpen_ = true;
  {
    // The block ends the dialog's life before SelectGlove opens the port again; the result is read
    // out while the dialog still exists.
    CalibrateDialog dialog(this, stored);
    dialog.ShowModal();
    saved = dialog.saved();
  }
  dialogOpen_ = false;
  // Reading the file again brings the saved finger ranges into project_ before SelectGlove starts
  // the feed, which therefore runs with the new ones.
  Reload();
  SelectGlove(stored.id);
  SetStatus(saved ? wxString::Format("Saved the new finger ranges of glove %d.", stored.id)
                  : wxString("Calibration cancelled: the finger ranges were not changed."));
}

// Nothing is read again afterwards, so no select event comes to restart the feed, and StartFeed
// has to be called directly.
void SetupFrame::OnCheck(wxCommandEvent&) {
  // The check opens the gloves' ports too: the live view lets its port go first.
  StopFeed();
  dialogOpen_ = true;
  {
    CheckDialog dialog(this, project_, fileState_);
    dialog.ShowModal();
  }
  dialogOpen_ = false;
  // The selection stays as it was; the live view opens the port again.
  if (Selected()) StartFeed();
}

void SetupFrame::OnPointer(wxCommandEvent&) {
  const DataGlove* glove = Selected();
  if (!glove) return;
  const DataGlove stored = *glove;
  // The dialog opens the port itself: the live view lets it go first.
  StopFeed();
  bool saved = false;
  {
    PointerDialog dialog(this, stored);
    dialog.ShowModal();
    saved = dialog.saved();
  }
  // Looks the selected glove up again and does not rely on the pointer taken before the dialog.
  // The result is written afterwards, over the text that StartFeed shows.
  StartFeed();
  SetStatus(saved ? wxString::Format("Saved how glove %d moves the pointer.", stored.id)
                  : wxString("Pointer settings cancelled: nothing was changed."));
}

// The live view is not stopped for this dialog, so there is no feed to start again when it closes.
void SetupFrame::OnFingers(wxCommandEvent&) {
  const DataGlove* glove = Selected();
  if (!glove) return;
  const DataGlove stored = *glove;
  bool saved = false;
  dialogOpen_ = true;
  {
    FingersDialog dialog(this, stored);
    dialog.ShowModal();
    saved = dialog.saved();
  }
  dialogOpen_ = false;
  SetStatus(saved ? wxString::Format("Saved what the fingers of glove %d do.", stored.id)
                  : wxString("Finger settings cancelled: nothing was changed."));
}

void SetupFrame::OnTest(wxCommandEvent&) {
  const DataGlove* glove = Selected();
  if (!glove) return;
  const DataGlove stored = *glove;
  // The test opens the port itself: the live view lets it go first.
  StopFeed();
  int saved = 0;
  bool applied = false;
  {
    PointingWindow window(this, stored);
    window.ShowModal();
    saved = window.testsSaved();
    applied = window.applied();
  }
  StartFeed();
  wxString text = saved
                      ? wxString::Format("Pointing tests of glove %d saved: %d.", stored.id, saved)
                      : wxString("Pointing test ended: nothing was kept.");
  // The two results are independent and are joined: two tests kept and settings applied on glove 3
  // read "Pointing tests of glove 3 saved: 2. Saved how glove 3 moves the pointer."
  if (applied) text += wxString::Format(" Saved how glove %d moves the pointer.", stored.id);
  SetStatus(text);
}

// Runs again at each tick of the retry timer until no dialog is left. Stopping the feed each time
// matters, because a handler whose dialog was just cancelled may have started it again on its way
// out.
void SetupFrame::CloseOnRequest() {
  // The port first: whatever follows, no port stays held (or in exclusive use) by a program
  // that is about to go.
  StopFeed();
  bool open = dialogOpen_;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
      // EndModal only asks the dialog's loop to end. ShowModal returns after this call has
      // finished, so the window cannot be closed in the same pass.
      dialog->EndModal(wxID_CANCEL);  // a dialog's own port goes with it
      open = true;
    }
  // The window is never destroyed inside a dialog's modal loop: the close comes once the
  // dialogs have returned (a system's message box, which cannot be cancelled from here, once
  // it is answered).
  if (open) {
    endRetry_.StartOnce(kEndRetryMs);
    return;
  }
  Close(true);
}

void SetupFrame::OnClose(wxCloseEvent& event) {
  // A retry still pending must not call Close on a window that is already closing. The feed is
  // stopped here and not left to the destructor, since a top-level window is destroyed some time
  // after its close event; Skip lets the default handler do that.
  endRetry_.Stop();
  timer_.Stop();
  StopFeed();
  event.Skip();
}
