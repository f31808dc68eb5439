// Adding a glove in a dialog: the devices that detect looks at (with the same care for other
// programs' devices: one held by another program is named and left alone), probed on a worker;
// the user picks one, types a label, picks the hand and gets the next free port number. Add
// registers it as zervo-project add --device does: the port link first, then the project file
// through the store's save. On Windows the devices are the system's COM ports: the port number
// is the chosen COMn's and no link is made, as zervo-project add --port n does.
//
// Threading: GUI thread only; detect runs on its job's thread.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdint>
#include <vector>

#include "glove/project.h"
#include "platform/messages.h"
#include "setup/background_job.h"
#include "setup/detect.h"

class AddDialog : public wxDialog {
 public:
  // `project` is the window's: Add appends the glove to it and saves it.
  AddDialog(wxWindow* parent, Project& project, const Project::FileState& state);
  ~AddDialog() override;

  // The glove added (its id), or 0.
  std::int32_t addedId() const { return addedId_; }
  bool searching() const { return job_.Running(); }
  const std::vector<setup::FoundDevice>& devices() const { return devices_; }

  // The dialog's parts, for tests.
  wxListCtrl* deviceList() const { return list_; }
  wxTextCtrl* labelText() const { return label_; }
  wxRadioBox* handChoice() const { return hand_; }
  wxSpinCtrl* portNumber() const { return port_; }
  wxStaticText* status() const { return status_; }

 private:
  void Search();
  void SetStatus(const wxString& text);
  void OnTimer(wxTimerEvent& event);
  void OnSelect(wxListEvent& event);
  void OnSearch(wxCommandEvent& event);
  void OnAdd(wxCommandEvent& event);

  Project& project_;
  Project::FileState state_;
  setup::BackgroundJob<std::vector<setup::FoundDevice>> job_;
  std::vector<setup::FoundDevice> devices_;
  std::int32_t addedId_ = 0;
  wxListCtrl* list_ = nullptr;
  wxTextCtrl* label_ = nullptr;
  wxRadioBox* hand_ = nullptr;
  wxSpinCtrl* port_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* search_ = nullptr;
  wxButton* add_ = nullptr;
  wxTimer timer_;
};
