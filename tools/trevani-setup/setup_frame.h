// The set-up window: the registered gloves with Add, Remove, Calibrate, Check, Pointer, Fingers
// and Test, and the live picture of the selected glove. Failures show in one sentence in the
// window's status line, so the window stays usable and nothing waits on a click.
//
// Threading: GUI thread only; the selected glove's port is read on the live sampler's worker.
#pragma once

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glove/project.h"
#include "platform/run_watch.h"
#include "setup/live_glove.h"
#include "tools/trevani-setup/status_line.h"

class GlovePicture;

class SetupFrame : public wxFrame {
 public:
  SetupFrame();
  ~SetupFrame() override;

  // Reads the project file again and refills the list; the selection goes.
  void Reload();
  // When the project file is no longer what the list shows (another program changed it), reads
  // it again, keeps the selection by id and says so in the status line; true when it did.
  bool ReloadIfChanged();
  // Selects the glove in the list's row (or none for -1), as a click or the arrow keys do.
  void SelectRow(long row);
  // The glove selected in the list, or null.
  const DataGlove* Selected() const;

  // The window's parts, for tests.
  wxListCtrl* gloveList() const { return list_; }
  GlovePicture* picture() const { return picture_; }
  wxStaticText* status() const { return status_; }
  wxButton* addButton() const { return add_; }
  wxButton* removeButton() const { return remove_; }
  wxButton* calibrateButton() const { return calibrate_; }
  wxButton* checkButton() const { return check_; }
  wxButton* pointerButton() const { return pointer_; }
  wxButton* fingersButton() const { return fingers_; }
  wxButton* testButton() const { return test_; }
  const Project& project() const { return project_; }
  const LiveGlove& live() const { return live_; }

  // Shows one sentence in the status line (and in the log for the verbose).
  void SetStatus(const wxString& text);
  // A request to end from outside (a signal, a console event): the live view lets go of its
  // port at once, an open dialog of ours is cancelled, and the window closes as its close box
  // closes it, once no dialog is left open.
  void CloseOnRequest();

 private:
  void Build();
  // Selects the glove of that id when the list has it.
  void SelectGlove(std::int32_t id);
  // True, after saying why in the status line, when the project file may not be saved over.
  bool RefuseSave();
  void FillList();
  void UpdateButtons();
  void StartFeed();
  void StopFeed();

  void OnSelect(wxListEvent& event);
  void OnDeselect(wxListEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnProjectTimer(wxTimerEvent& event);
  // The running program's State has changed (empty: none runs).
  void OnRunState(const std::string& state);
  void OnAdd(wxCommandEvent& event);
  void OnRemove(wxCommandEvent& event);
  void OnCalibrate(wxCommandEvent& event);
  void OnCheck(wxCommandEvent& event);
  void OnPointer(wxCommandEvent& event);
  void OnFingers(wxCommandEvent& event);
  void OnTest(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  StatusMessages messages_;
  Project project_;
  Project::FileState fileState_;
  std::vector<std::uint8_t> shownFile_;  // the project file as the list shows it
  bool dialogOpen_ = false;              // a dialog of the window works on project_
  std::int32_t selectedId_ = -1;

  wxListCtrl* list_ = nullptr;
  wxButton* add_ = nullptr;
  wxButton* remove_ = nullptr;
  wxButton* calibrate_ = nullptr;
  wxButton* check_ = nullptr;
  wxButton* pointer_ = nullptr;
  wxButton* fingers_ = nullptr;
  wxButton* test_ = nullptr;
  GlovePicture* picture_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxTimer timer_;
  wxTimer projectTimer_;  // looks for another program's change to the project file
  wxTimer endRetry_;      // a close asked for while a dialog was still open

  LiveGlove live_;
  LiveGlove::State shownState_ = LiveGlove::State::kOpening;

  bool runOn_ = false;   // trevani runs (or waits for) a glove: the live view leaves the ports
  bool gaveUp_ = false;  // the live view let go of its glove for that run
  std::unique_ptr<platform::RunWatch> runWatch_;
};
