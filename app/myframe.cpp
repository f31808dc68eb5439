#include "app/myframe.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/notifmsg.h>
#include <wx/statusbr.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>

#include "app/status_pictures.h"
#include "glove/label_text.h"
#include "glove/shown_label.h"
#include "link/port_texts.h"
#include "platform/notifications.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "platform/tuning.h"
#include "resources/app_icon.h"
#include "setup/list_keys.h"

MyFrame::MyFrame() : MyFrame(platform::SystemSound()) {}

MyFrame::MyFrame(platform::Sound& sound)
    : wxFrame(nullptr, wxID_ANY, _("Zervo 2.0 - Trevani"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "frame"),
      sound_(sound),
      messages_(*this),
      modal_(*this),
      project(messages_) {
  Build();
}

void MyFrame::Build() {
  SetIcons(AppIconBundle());
  TellIfDamaged(project.Load());

  list = new wxListCtrl(this, ID_GLOVE_LIST, wxPoint(10, 20), wxSize(100, 100),
                        wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, wxEmptyString);
  list->InsertColumn(0, _("Label"));
  list->InsertColumn(1, _("Type"));
  list->InsertColumn(2, _("Com Port"));

  startButton = new wxButton(this, ID_START, "&Start Emulation", wxDefaultPosition, wxDefaultSize,
                             0, wxDefaultValidator, "button");
  stopButton = new wxButton(this, ID_STOP, "S&top Emulation", wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
  startButton->Enable();
  stopButton->Disable();

  // What the window does at each moment, in words: no run, running, paused, waiting.
  CreateStatusBar(1);
  thread = nullptr;
  FillList();
  ShowStatus();
  stateTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, &MyFrame::OnStateTimer, this);
  SelectRowsByKeys(this, list);
  Bind(wxEVT_CHAR_HOOK, &MyFrame::OnKey, this);
}

void MyFrame::OnKey(wxKeyEvent& event) {
  // Escape is the keyboard's way out of a run, as Stop; while idle it does nothing, and it
  // never closes the window.
  if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != wxMOD_NONE) {
    event.Skip();
    return;
  }
  StopRun();
}

MyFrame::~MyFrame() {
  // Closing the window during a run: the worker reads the project's glove, so it is stopped and
  // waited for here, before the project and its gloves go with the window.
  if (session_) session_->SetReceiver(nullptr);
  statusIcon_.reset();
  stateTimer_.Stop();
  EndRun();
}

void MyFrame::FillList() {
  list->DeleteAllItems();
  for (std::size_t i = 0; i < project.gloves.size(); ++i) {
    const DataGlove& glove = project.gloves[i];
    const long row = list->InsertItem(static_cast<long>(i), ShownLabel(glove.label), 0);
    list->SetItemData(row, glove.id);
    list->SetItem(row, 1, glove.type != 0 ? _("Left") : _("Right"));
    list->SetItem(row, 2, wxString::Format("%d", glove.comport));
  }
  selectedId = -1;
}

void MyFrame::ReloadWhileIdle() {
  if (RunOn()) return;
  const std::int32_t keep = selectedId;
  TellIfDamaged(project.Load());
  FillList();
  DataGlove* glove = project.GetGlove(keep);
  if (!glove) return;
  for (long row = 0; row < list->GetItemCount(); ++row)
    if (static_cast<std::int32_t>(list->GetItemData(row)) == keep)
      list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  selectedId = keep;
  project.current = glove;
}

void MyFrame::TellIfDamaged(const Project::FileState& state) {
  // Once for each time the file is found damaged, not at every reload while it stays so.
  const bool tell = state.damaged && !damageTold_;
  damageTold_ = state.damaged;
  if (tell) notices_.Show(wxString::FromUTF8(Project::DamagedText(project.gloves.size())));
}

void MyFrame::OnPaint(wxPaintEvent& event) {
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  // In the toolkit's device-independent pixels: the same at 100 %, grown with the screen's scale.
  list->SetSize(0, 0, w, h - FromDIP(50));
  startButton->SetSize(0, h - FromDIP(45), w, FromDIP(20));
  stopButton->SetSize(0, h - FromDIP(24), w, FromDIP(20));
  // Type and Com Port keep the toolkit's column width; the label has the rest of the row.
  const int narrow = FromDIP(80);
  const int label = std::max(narrow, list->GetClientSize().x - 2 * narrow);
  for (int column = 0; column < 3; ++column) {
    const int width = column == 0 ? label : narrow;
    if (list->GetColumnWidth(column) != width) list->SetColumnWidth(column, width);
  }
  event.Skip();
}

void MyFrame::OnSize(wxSizeEvent&) {
  // The layout is redone in OnPaint; the frame's own size handling is left out on purpose.
  Refresh(false);
  for (wxWindow* child : GetChildren()) child->Refresh(false);
}

void MyFrame::OnSelect(wxListEvent& event) {
  const auto id = static_cast<std::int32_t>(static_cast<long>(event.GetData()));
  if (DataGlove* glove = project.GetGlove(id)) {
    selectedId = id;
    project.current = glove;
  }
  ShowStatus();  // the status icon's Start follows the selection
}

void MyFrame::OnStart(wxCommandEvent&) { StartRun(); }

void MyFrame::StartRun(bool commanded) {
  if (RunOn()) return;
  // The run takes the glove and its ranges as the file has them now.
  ReloadWhileIdle();
  if (selectedId < 0) {
    if (commanded)
      platform::Trace("a start with no glove selected: nothing to start");
    else
      ShowBox("No glove selected", wxOK | wxCENTRE);
    return;
  }
  if (!project.current) return;

  sound_.Beep(1500, 50);
  project.current->sampling = true;

  SamplingThread* worker = NewWorker(*project.current, project, commanded ? notices_ : messages_);
  worker->waitForPort = commanded;
  // Called on the worker's thread; the window pauses or resumes on its own.
  worker->handPause = [this] { CallAfter([this] { ToggleFromHand(); }); };
  // The worker says when its state has changed: the window sleeps while the glove streams.
  const bool told = platform::Tuned(platform::Tuning::StateEvents);
  if (told) worker->stateChanged = [this] { CallAfter([this] { NotifyState(); }); };
  if (CreateWorkerThread(*worker) != wxTHREAD_NO_ERROR) {
    if (commanded)
      notices_.Show("Can't create sampling thread!");
    else
      wxLogError("Can't create sampling thread!");
    delete worker;  // its thread never ran
  } else {
    worker->running = true;
    worker->Run();  // cannot fail on a thread that Create has just made
    thread = worker;
  }

  stopButton->Enable();
  startButton->Disable();
  list->Disable();
  // The keyboard stays in the window (the list it was on is disabled): on Stop, for Escape.
  // Only while the window has the keyboard: a run started by a command or a shortcut must not
  // take it from the window the user is typing in.
  if (IsActive()) stopButton->SetFocus();
  if (!told) stateTimer_.Start(250);
  NotifyState();
}

void MyFrame::OnStop(wxCommandEvent&) {
  stateTimer_.Stop();
  EndRun();
  startButton->Enable();
  stopButton->Disable();
  list->Enable();
  if (IsActive()) list->SetFocus();
  NotifyState();
}

void MyFrame::StopRun() {
  if (!RunOn()) return;
  wxCommandEvent click(wxEVT_BUTTON, ID_STOP);
  OnStop(click);
}

bool MyFrame::SelectGlove(std::int32_t id) {
  if (RunOn()) return false;
  ReloadWhileIdle();
  DataGlove* glove = project.GetGlove(id);
  if (!glove) {
    // Asked for by a command line or another program: there may be nobody at the screen, or no
    // pointer to click a box away with.
    const wxString text = wxString::Format("No glove with id %d", id);
    std::fprintf(stderr, "trevani: %s\n", static_cast<const char*>(text.utf8_str()));
    messages_.Notify(text);
    return false;
  }
  for (long row = 0; row < list->GetItemCount(); ++row)
    if (static_cast<std::int32_t>(list->GetItemData(row)) == id) {
      list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      list->EnsureVisible(row);
      break;
    }
  selectedId = id;
  project.current = glove;
  return true;
}

void MyFrame::StartGlove(std::int32_t id) {
  if (RunEnded()) StopRun();  // a run whose worker gave up on its port, shown until now
  if (!RunOn() && SelectGlove(id)) StartRun(true);
}

void MyFrame::PauseRun() {
  if (!thread || thread->paused) return;
  thread->paused = true;  // the worker lets go of its buttons at its next pass
  thread->Wake();         // which comes at once, however silent the glove
  NotifyState();
  sound_.Play(platform::PauseTones());
}

void MyFrame::ResumeRun() {
  if (!thread || !thread->paused) return;
  thread->paused = false;
  thread->Wake();
  NotifyState();
  sound_.Play(platform::ResumeTones());
}

void MyFrame::ToggleFromHand() {
  if (!thread || RunEnded()) return;
  const bool resume = thread->paused;
  if (resume)
    ResumeRun();
  else
    PauseRun();
  // The tones may not be heard; nobody need look at the window either.
  messages_.Notify(resume ? "Glove running again"
                          : "Glove paused: hold the pause finger bent "
                            "again to resume");
}

std::int32_t MyFrame::ToggleTarget() const {
  if (selectedId >= 0) return selectedId;
  return project.gloves.size() == 1 ? project.gloves[0].id : -1;
}

void MyFrame::ToggleRun() {
  if (RunEnded()) StopRun();
  if (!RunOn()) {
    const std::int32_t id = ToggleTarget();
    if (id >= 0) StartGlove(id);
  } else if (thread && thread->paused)
    ResumeRun();
  else
    PauseRun();
}

void MyFrame::RaiseWindow() {
  if (IsIconized()) Iconize(false);
  Show();
  Raise();
}

void MyFrame::CloseOnRequest() {
  // Nobody may be there to click an open box away: what the run holds is let go now.
  StopRun();
  Close();
}

std::string MyFrame::RunState() const {
  if (!RunOn() || RunEnded()) return "idle";
  // A toggle while the glove is away pauses the run: it stays paused once the glove is back.
  if (thread && thread->paused) return "paused";
  if (thread && thread->waiting) return "waiting for the glove";
  return "running";
}

namespace {

// A project read only to look at: it saves nothing, so it has nothing to say.
class NoMessages : public platform::Messages {
 public:
  void Show(const wxString&) override {}
};

}  // namespace

bool MyFrame::HasGloveNow(std::int32_t id) const {
  // The file as it is now (another program may have added or removed the glove since it was
  // read), as the reload before the command will see it.
  NoMessages quiet;
  Project now(quiet);
  if (now.Load().read == platform::ReadResult::kWhole) return now.GetGlove(id) != nullptr;
  return project.GetGlove(id) != nullptr;
}

std::string MyFrame::Refusal(const platform::RemoteCommand& command) const {
  using platform::Remote;
  const bool idle = !RunOn() || RunEnded();
  switch (command.what) {
    case Remote::Start:
    case Remote::Select:
      // Refused while a run is on too: the command would come to nothing.
      if (!HasGloveNow(command.gloveId))
        return wxString::Format("No glove with id %d", command.gloveId).ToStdString();
      break;
    case Remote::Toggle:
      if (idle && ToggleTarget() < 0) return "No glove selected";
      break;
    default:
      break;
  }
  return {};
}

bool MyFrame::Scrolling() const { return RunOn() && !RunEnded() && thread && thread->scrolling; }

bool MyFrame::DragHeld() const { return RunOn() && !RunEnded() && thread && thread->dragHeld; }

wxString MyFrame::StatusText() const {
  if (!RunOn()) return "No run";
  const DataGlove* glove = project.current;
  const std::int32_t comport = glove ? glove->comport : 0;
  const std::string problem = thread ? thread->OpenProblem() : std::string();
  if (RunEnded())
    return "No run: " + PortNotOpenedText(comport, problem) +
           ": plug the glove in, close any other program that uses it, and start again.";
  const std::string running =
      "glove " + std::to_string(glove ? glove->id : 0) + " on COM" + std::to_string(comport);
  if (thread && thread->paused) return "Paused: " + running;
  if (thread && thread->waiting) {
    const std::string waiting = "Waiting for the glove on COM" + std::to_string(comport);
    return problem.empty() ? waiting : waiting + ": " + PortNotOpenedText(comport, problem);
  }
  if (thread && thread->silent)
    return "Running " + running + ". " + GloveSilentText(comport) +
           ": switch it on, and check that COM" + std::to_string(comport) +
           " is its port (zervo-project check).";
  std::string held;
  if (Scrolling()) held += ": scrolling";
  if (DragHeld()) held += held.empty() ? ": a drag held" : ", a drag held";
  return "Running " + running + held;
}

platform::StatusLook MyFrame::StatusLookNow() const {
  const std::string state = RunState();
  StatusKind kind = StatusKind::Running;
  if (state == "idle")
    kind = StatusKind::Idle;
  else if (state == "paused")
    kind = StatusKind::Paused;
  else if (state == "waiting for the glove")
    kind = StatusKind::Waiting;
  else if (DragHeld())
    kind = StatusKind::DragHeld;  // the more urgent of the two: a button is down
  else if (Scrolling())
    kind = StatusKind::Scrolling;
  platform::StatusLook look;
  look.name = StatusPictureName(kind);
  look.picture = StatusPicture(kind);
  look.text = "Trevani: " + StatusText().utf8_string();
  // The first item does what the bus's Toggle does: a run started from there waits for its port.
  look.pauseLabel = kind == StatusKind::Idle     ? "Start"
                    : kind == StatusKind::Paused ? "Resume"
                                                 : "Pause";
  look.canPause = kind != StatusKind::Idle || ToggleTarget() >= 0;
  look.canStop = RunOn();
  return look;
}

void MyFrame::ShowStatusIcon() {
  platform::StatusMenu menu;
  // Each from the event loop, once the menu's own call has returned: Quit destroys the icon.
  menu.pauseResume = [this] { CallAfter([this] { ToggleRun(); }); };
  menu.stop = [this] { CallAfter([this] { StopRun(); }); };
  menu.setup = [this] { CallAfter([this] { OpenSetupWindow(); }); };
  menu.quit = [this] { CallAfter([this] { CloseOnRequest(); }); };
  statusIcon_ = platform::MakeStatusIcon(StatusLookNow(), std::move(menu));
}

void MyFrame::OpenSetupWindow() {
  // Beside this program first (an installed pair, a build tree's own), then on the PATH.
  const wxFileName self(wxStandardPaths::Get().GetExecutablePath());
  const wxFileName beside(self.GetPath(), "trevani-setup", self.GetExt());
  const wxString program = beside.FileExists() ? beside.GetFullPath() : wxString("trevani-setup");
  const wchar_t* const argv[] = {program.wc_str(), nullptr};
  if (wxExecute(argv, wxEXEC_ASYNC) == 0)
    notices_.Show("The set-up window (trevani-setup) could not be started");
}

void MyFrame::ShowStatus() {
  const wxString text = StatusText();
  if (GetStatusBar() && GetStatusBar()->GetStatusText() != text) SetStatusText(text);
  if (statusIcon_) statusIcon_->Show(StatusLookNow());
}

void MyFrame::NotifyState() {
  ShowStatus();
  const std::string state = RunState();
  const bool scrolling = Scrolling();
  const bool dragHeld = DragHeld();
  if (state == toldState_ && scrolling == toldScrolling_ && dragHeld == toldDragHeld_) return;
  toldState_ = state;
  toldScrolling_ = scrolling;
  toldDragHeld_ = dragHeld;
  if (session_) session_->StateChanged();
}

void MyFrame::ServeSession(platform::SessionInstance& session) {
  session_ = &session;
  session.SetReceiver(this);
}

void MyFrame::Carry(const platform::RemoteCommand& command) {
  CallAfter([this, command] {
    using platform::Remote;
    switch (command.what) {
      case Remote::Raise:
        RaiseWindow();
        break;
      case Remote::Start:
        StartGlove(command.gloveId);
        break;
      case Remote::Select:
        SelectGlove(command.gloveId);
        break;
      case Remote::Stop:
        StopRun();
        break;
      case Remote::Pause:
        PauseRun();
        break;
      case Remote::Resume:
        ResumeRun();
        break;
      case Remote::Toggle:
        ToggleRun();
        break;
    }
  });
}

void MyFrame::OnStateTimer(wxTimerEvent&) { NotifyState(); }

void MyFrame::EndRun() {
  if (!project.current) return;
  project.current->sampling = false;
  if (!thread) return;
  // A silent glove would otherwise hold the worker, and this thread with it, in its read for up
  // to four seconds: the window and the bus would not answer. Woken, the worker is out of its
  // read at once and runs its stop sequence ("eeee", the port closed, the tone).
  thread->Wake();
  // Joined rather than watched: `running` is also false while a worker that was stopped early
  // is still opening its port (it then sends "ssss" and "eeee", closes the port and beeps), and
  // the worker is joinable precisely so that its object, and `running`, outlive the thread.
  thread->Wait(wxTHREAD_WAIT_BLOCK);
  delete thread;
  thread = nullptr;
}

SamplingThread* MyFrame::NewWorker(DataGlove& glove, Project& project,
                                   platform::Messages& messages) {
  return new SamplingThread(glove, project, messages);
}

wxThreadError MyFrame::CreateWorkerThread(SamplingThread& worker) { return worker.Create(); }

void MyFrame::OnClose(wxCloseEvent& event) {
  // A window destroyed inside a dialog's modal loop takes the ground from under the dialog's
  // caller; the close is done once the last dialog has been dismissed.
  if (modal_.open > 0 && event.CanVeto()) {
    closeAfterDialog_ = true;
    event.Veto();
    return;
  }
  event.Skip();  // the toolkit's default: destroy the window
}

void MyFrame::ShowBox(const wxString& text, long style) {
  // Counted here as well as by the hook: a test's dialog hook may answer the box before ours
  // is asked.
  ++modal_.open;
  wxMessageBox(text, "Message", style, nullptr);
  --modal_.open;
  DialogClosed();
}

void MyFrame::DialogClosed() {
  if (modal_.open > 0 || !closeAfterDialog_) return;
  closeAfterDialog_ = false;
  CallAfter([this] { Close(); });
}

void MyFrame::BoxMessages::Show(const wxString& text) {
  MyFrame& frame = frame_;
  frame.CallAfter([&frame, text] { frame.ShowBox(text, wxOK | wxCENTRE); });
}

void MyFrame::BoxMessages::Notify(const wxString& text) {
  MyFrame& frame = frame_;
  frame.CallAfter([&frame, text] { frame.ShowNotice(text); });
}

void MyFrame::ShowNotice(const wxString& text) {
  platform::Trace("notification: %s", static_cast<const char*>(text.utf8_str()));
  if (!platform::CanNotify()) return;
  wxNotificationMessage notice(GetTitle(), text, this);
  if (!notice.Show(wxNotificationMessage::Timeout_Auto))
    std::fprintf(stderr,
                 "trevani: no notification service answers on the session bus, so this was not "
                 "shown: %s\n",
                 static_cast<const char*>(text.utf8_str()));
}

int MyFrame::ModalWatch::Enter(wxDialog*) {
  ++open;
  return wxID_NONE;
}

void MyFrame::ModalWatch::Exit(wxDialog*) {
  --open;
  frame_.DialogClosed();
}

// The static event table; no handler for deselecting a row.
// clang-format off
wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
  EVT_PAINT(MyFrame::OnPaint)
  EVT_SIZE(MyFrame::OnSize)
  EVT_BUTTON(ID_START, MyFrame::OnStart)
  EVT_BUTTON(ID_STOP, MyFrame::OnStop)
  EVT_LIST_ITEM_SELECTED(ID_GLOVE_LIST, MyFrame::OnSelect)
  EVT_CLOSE(MyFrame::OnClose)
wxEND_EVENT_TABLE()  // clang-format on
