// The program's only window: the glove list and the two buttons that start and stop an
// emulation run for the selected glove.
//
// Threading: the window lives on the GUI thread. Its message face may be called from any thread:
// it hands each message to the GUI thread, which shows it as a box.
#pragma once

#include <cstdint>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/thread.h>

#include "glove/project.h"
#include "link/sampling_thread.h"
#include "platform/messages.h"

namespace platform {
class Sound;
}

enum { ID_GLOVE_LIST = 6002, ID_START = 6006, ID_STOP = 6007 };

class MyFrame : public wxFrame {
 public:
  MyFrame();
  ~MyFrame() override;

  // Rebuilds the list from the project.
  void FillList();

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
  void OnStart(wxCommandEvent& event);
  void OnStop(wxCommandEvent& event);
  void OnSelect(wxListEvent& event);
  void OnClose(wxCloseEvent& event);

  // Messages from the project and the worker: queued to the GUI thread, then shown as a box.
  class BoxMessages : public platform::Messages {
   public:
    explicit BoxMessages(MyFrame& frame) : frame_(frame) {}
    void Show(const wxString& text) override;

   private:
    MyFrame& frame_;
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
  ModalWatch modal_;
  bool closeAfterDialog_ = false;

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

  wxDECLARE_EVENT_TABLE();
};
