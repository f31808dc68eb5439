// The program's only window: the glove list and the two buttons that start and stop an
// emulation run for the selected glove.
//
// Threading: the window lives on the GUI thread. Its message face may be called from any thread:
// it hands each message to the GUI thread, which shows it as a box.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "glove/project.h"
#include "link/sampling_thread.h"
#include "platform/messages.h"
#include "platform/session_instance.h"
#include "platform/status_icon.h"

namespace platform {
class Sound;
}

enum { ID_GLOVE_LIST = 6002, ID_START = 6006, ID_STOP = 6007 };

class MyFrame : public wxFrame, public platform::RemoteReceiver {
 public:
  MyFrame();
  ~MyFrame() override;

  // Rebuilds the list from the project.
  void FillList();
  // Whether the project file has the glove now (the list as read, when the file cannot be read).
  bool HasGloveNow(std::int32_t id) const;
  // While idle, reads the project file again (another program may have changed it since) and
  // refills the list, keeping the selection by id where that glove is still there.
  void ReloadWhileIdle();

  // What a later `trevani` or the session bus asks of the window, done as the list and the
  // buttons would do it. Each does nothing where its button would be disabled.
  //
  // Selects the glove with that id, as a click on its row does (while idle); when the project
  // has none, "No glove with id N" on standard error and as a notification, and the selection
  // stays as it was.
  bool SelectGlove(std::int32_t id);
  // Selects the glove, then starts a run that waits for its port.
  void StartGlove(std::int32_t id);
  // The Start button; `commanded` for a start that nobody clicked (a command, autostart): its
  // run waits for a port that cannot be opened yet, and nothing it does opens a box.
  void StartRun(bool commanded = false);
  void StopRun();  // the Stop button, from either state of a run
  // A pause keeps the run's stream going and applies no rules; each has its own two tones.
  void PauseRun();
  void ResumeRun();
  // A `pause` finger held bent: pauses a running run, resumes a paused one, each with its tones
  // and a notification.
  void ToggleFromHand();
  // Pauses a running run, resumes a paused one, starts the selected glove's run when idle (the
  // only glove's when nothing is selected and the project has one).
  void ToggleRun();
  // Shows the window in front of the others.
  void RaiseWindow();
  // A request to end from outside (a signal, a console event): the run ends at once, as Stop
  // ends it, and the window closes as its close box closes it (after an open box, if any).
  void CloseOnRequest();

  // "idle", "running", "paused" or "waiting for the glove" (the glove's device has gone, or its
  // port could not be opened yet, and the run waits for it). "idle" too once a run's worker has
  // ended by itself (its port warning was shown), although the window shows the run until Stop.
  std::string RunState() const;
  // What the glove's fingers hold in the run at this moment (both false while no run holds).
  bool Scrolling() const override;
  bool DragHeld() const override;
  // The status line: "No run", "Running glove N on COMn", "Paused: ...", "Waiting for the glove
  // on COMn", with what is wrong where something is (a port that did not open and why, a glove
  // that sends nothing), and what the fingers hold (": scrolling", ": a drag held").
  wxString StatusText() const;

  // Puts the window's status icon where the desktop has a tray, and keeps it showing the
  // status line; nothing where none can be had.
  void ShowStatusIcon();
  // What the status icon shows now.
  platform::StatusLook StatusLookNow() const;
  // Starts the set-up window, `trevani-setup` beside this program or on the PATH.
  void OpenSetupWindow();

  // Takes the commands that `session` receives from later programs, and tells it each change of
  // RunState, for as long as the window lives.
  void ServeSession(platform::SessionInstance& session);
  // A command of a later program: carried out from the event loop, once the call that brought
  // it has returned.
  void Carry(const platform::RemoteCommand& command) override;
  std::string State() const override { return RunState(); }
  std::string Refusal(const platform::RemoteCommand& command) const override;

 protected:
  // The same window with the tone of the caller's choice (the frame's beep at Start).
  explicit MyFrame(platform::Sound& sound);

  // The worker of one run; the default works on the system's desktop and sound device.
  virtual SamplingThread* NewWorker(DataGlove& glove, Project& project,
                                    platform::Messages& messages);
  // Asks the toolkit for the worker's thread, with the default stack size.
  virtual wxThreadError CreateWorkerThread(SamplingThread& worker);

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnStart(wxCommandEvent& event);
  void OnStop(wxCommandEvent& event);
  void OnSelect(wxListEvent& event);
  // A damaged project file, as zervo-project tells it, in a notification: the list shows only
  // the gloves before the damage.
  void TellIfDamaged(const Project::FileState& state);
  void OnClose(wxCloseEvent& event);
  void OnStateTimer(wxTimerEvent& event);

  // Messages from the project and the worker: queued to the GUI thread, then shown as a box.
  class BoxMessages : public platform::Messages {
   public:
    explicit BoxMessages(MyFrame& frame) : frame_(frame) {}
    void Show(const wxString& text) override;
    // As a desktop notification, which goes away by itself.
    void Notify(const wxString& text) override;

   private:
    MyFrame& frame_;
  };

  // The messages of a run that nobody clicked: each one a notification, never a box.
  class NoticeMessages : public BoxMessages {
   public:
    using BoxMessages::BoxMessages;
    void Show(const wxString& text) override { Notify(text); }
  };

  // Counts the modal dialogs open in this program (ours and the toolkit's log boxes), so that a
  // close request never destroys the window inside a dialog's modal loop.
  class ModalWatch : public wxModalDialogHook {
   public:
    explicit ModalWatch(MyFrame& frame) : frame_(frame) { Register(); }
    int open = 0;

   protected:
    int Enter(wxDialog*) override;
    void Exit(wxDialog*) override;

   private:
    MyFrame& frame_;
  };

  platform::Sound& sound_;
  BoxMessages messages_;
  NoticeMessages notices_{*this};
  ModalWatch modal_;
  bool closeAfterDialog_ = false;
  bool damageTold_ = false;

  Project project;
  SamplingThread* thread = nullptr;  // worker of the current run; owned (joinable)
  wxListCtrl* list = nullptr;
  std::int32_t selectedId = -1;
  wxButton* startButton = nullptr;
  wxButton* stopButton = nullptr;

 private:
  void Build();
  void ShowBox(const wxString& text, long style);
  // Carries out a close that came while a dialog was open, once none is.
  void DialogClosed();
  // Clears the run's `sampling` flag, waits for the worker's stop sequence and releases it.
  void EndRun();
  bool RunOn() const { return stopButton->IsEnabled(); }
  // A run is shown, but its worker has ended by itself.
  bool RunEnded() const { return RunOn() && thread && thread->ended; }
  // The glove that a Toggle from idle starts: the selected one, else the project's only one;
  // -1 for none.
  std::int32_t ToggleTarget() const;
  void ShowNotice(const wxString& text);
  // Shows StatusText in the status line, and tells the listener when RunState differs from
  // what it was told last.
  void NotifyState();
  void ShowStatus();

  // Looks at the worker's state while a run is on (it waits for a gone device by itself).
  wxTimer stateTimer_;
  std::string toldState_ = "idle";
  bool toldScrolling_ = false;
  bool toldDragHeld_ = false;
  std::unique_ptr<platform::StatusIcon> statusIcon_;
  platform::SessionInstance* session_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
