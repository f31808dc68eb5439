/*
 * Shows the serial devices found, lets the user pick one with a label, hand and port, and
 * registers it as a glove in the project. The constructor builds the controls and starts a search;
 * the search runs as a job, and a timer polls for its result and fills the list. Selecting a row
 * proposes a port, and Add checks the input before it hands a request to setup::AddGlove. A list
 * row is also the index into devices_, so both are emptied and filled together.
 */
#include "tools/trevani-setup/add_dialog.h"

#include <wx/msgdlg.h>

#include <wx/sizer.h>

#include "tools/trevani-setup/status_line.h"

#include "glove/label_text.h"
#include "platform/folders.h"
#include "setup/add_glove.h"
#include "setup/glove_port.h"
#include "tools/trevani-setup/glove_texts.h"
#include "tools/trevani-setup/list_label.h"
#include "tools/trevani-setup/work_area_fit.h"

namespace {

// Kept above wxID_HIGHEST so that it cannot clash with wxWidgets' own ids.
enum { ID_SEARCH = wxID_HIGHEST + 60 };
// The values are the column positions, so they must follow the order of the InsertColumn calls.
enum Column { kDevice, kName, kState };

// The switch has no default, so a compiler that checks enum switches can point out a new state. A
// device not probed leaves the switch, and its probe flag then decides between "not asked yet" and
// "listed only".
wxString StateText(const setup::FoundDevice& device) {
  switch (device.state) {
    case setup::DeviceState::kAnswered:
      return "a glove answered";
    case setup::DeviceState::kNoAnswer:
      return "no answer";
    case setup::DeviceState::kMissing:
      return "missing";
    case setup::DeviceState::kNoPermission:
      return "no permission";
    case setup::DeviceState::kHeld:
      return "held by another program";
    case setup::DeviceState::kNotTerminal:
      return "not a serial device";
    case setup::DeviceState::kFailed:
      return "cannot be opened";
    case setup::DeviceState::kNotProbed:
      break;
  }
  return device.probe ? "not asked yet" : "listed only (opening it may reset a board)";
}

// Joins reason and fix with "; " only when both are there. With neither, the result is empty, and
// OnTimer then leaves out the colon after the state.
wxString Detail(const setup::FoundDevice& device) {
  std::string text = device.reason;
  if (!device.fix.empty()) text += (text.empty() ? "" : "; ") + device.fix;
  return wxString::FromUTF8(text);
}

}  // namespace

// Builds the controls from top to bottom, binds the events and only then starts the first search,
// because Search already uses the list, the button and the status text.
AddDialog::AddDialog(wxWindow* parent, Project& project, const Project::FileState& state)
    : wxDialog(parent, wxID_ANY, "Add a glove", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "addDialog"),
      project_(project),
      state_(state),
      timer_(this) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  const int gap = FromDIP(8);
  // On Windows the list holds the system's COM ports: the port is the device.
  auto* listLabel = new wxStaticText(this, wxID_ANY,
                                     kPortLinks ? "&Devices (plug the glove in and switch it on):"
                                                : "&Ports (plug the glove in and switch it on):");
  top->Add(listLabel, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(760, 150)),
                         wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "deviceList");
  list_->SetLabel("Devices");
  list_->InsertColumn(kDevice, kPortLinks ? "Device" : "Port", wxLIST_FORMAT_LEFT, FromDIP(330));
  list_->InsertColumn(kName, kPortLinks ? "USB name" : "Name", wxLIST_FORMAT_LEFT, FromDIP(150));
  list_->InsertColumn(kState, "Found", wxLIST_FORMAT_LEFT, FromDIP(270));
  top->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
  GiveLabelsLetterTo(this, listLabel, list_);

  auto* form = new wxFlexGridSizer(2, gap, gap);
  form->AddGrowableCol(1);
  form->Add(new wxStaticText(this, wxID_ANY, "&Label:"), 0, wxALIGN_CENTER_VERTICAL);
  label_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "labelText");
  label_->SetHint("the name shown in the glove list");
  form->Add(label_, 1, wxEXPAND);
  form->Add(new wxStaticText(this, wxID_ANY, "&Hand:"), 0, wxALIGN_CENTER_VERTICAL);
  const wxString hands[] = {"Right", "Left"};
  hand_ = new wxRadioBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 2, hands, 2,
                         wxRA_SPECIFY_COLS, wxDefaultValidator, "handChoice");
  form->Add(hand_, 0);
  form->Add(new wxStaticText(this, wxID_ANY, "&Port COM:"), 0, wxALIGN_CENTER_VERTICAL);
  port_ = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                         255, setup::NextFreePort(project_), "portNumber");
  port_->SetLabel("Port number");
  // Where the port is the system's COMn, its number comes with the port chosen.
  port_->Enable(kPortLinks);
  form->Add(port_, 0);
  top->Add(form, 0, wxEXPAND | wxALL, gap);

  status_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "addStatus");
  top->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  search_ = new wxButton(this, ID_SEARCH, "&Search again", wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, "searchButton");
  add_ = new wxButton(this, wxID_ADD, "&Add", wxDefaultPosition, wxDefaultSize, 0,
                      wxDefaultValidator, "addGloveButton");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "cancelButton");
  buttons->Add(search_, 0, wxRIGHT, gap);
  buttons->Add(add_, 0, wxRIGHT, gap);
  buttons->Add(cancel, 0);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, gap);
  SetSizerAndFit(top);
  FitToWorkArea(this, status_);
  // Escape acts as Cancel, and Enter presses Add through the default button set next.
  SetEscapeId(wxID_CANCEL);
  add_->SetDefault();

  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &AddDialog::OnSelect, this);
  Bind(wxEVT_BUTTON, &AddDialog::OnSearch, this, ID_SEARCH);
  Bind(wxEVT_BUTTON, &AddDialog::OnAdd, this, wxID_ADD);
  Bind(wxEVT_TIMER, &AddDialog::OnTimer, this);
  Search();
  list_->SetFocus();
}

// The dialog can be closed in the middle of a search. The timer stops first so that no further
// tick asks for a result, then the job is told to cancel.
AddDialog::~AddDialog() {
  timer_.Stop();
  job_.Cancel();
}

void AddDialog::SetStatus(const wxString& text) { SetStatusLine(status_, this, text); }

// Starts a search from an empty list. Until it ends, the search button is disabled so that a
// second job cannot be started from it, and devices_ is empty, so Add finds no valid row and asks
// for a device.
void AddDialog::Search() {
  list_->DeleteAllItems();
  devices_.clear();
  search_->Disable();
  SetStatus("Looking for gloves: each device is asked for a second...");
  // The job reads the project while the dialog is modal: nothing else changes it meanwhile.
  const Project& project = project_;
  // The job gets the project by reference and only returns what it found; the controls are filled
  // in OnTimer, once the result is ready. The cancel flag goes on to Detect so that a search can
  // be ended early.
  job_.Start([&project](const std::atomic<bool>& cancel) {
    return setup::Detect(project, setup::DetectOptions{}, &cancel);
  });
  // The timer repeats every 50 ms until OnTimer sees the result and stops it.
  timer_.Start(50);
}

// Most of the work waits for the tick on which the job is ready; earlier ticks return at once.
// Then the result moves into devices_ before any row is inserted or selected, since OnSelect looks
// the row up there.
void AddDialog::OnTimer(wxTimerEvent&) {
  if (!job_.Ready()) return;
  timer_.Stop();
  devices_ = job_.Take();
  search_->Enable();
  long answered = -1;
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    const setup::FoundDevice& device = devices_[i];
    // Rows are inserted in the order of devices_ into a list that does not sort, which keeps row
    // and index equal.
    const long row = list_->InsertItem(static_cast<long>(i), wxString::FromUTF8(device.shown));
    list_->SetItem(row, kName, wxString::FromUTF8(device.usbName));
    wxString found = StateText(device);
    const wxString detail = Detail(device);
    if (!detail.empty()) found += ": " + detail;
    list_->SetItem(row, kState, found);
    // Keeps the first device that answered; with answers in rows 2 and 4, row 2 is preselected.
    if (answered < 0 && device.state == setup::DeviceState::kAnswered) answered = row;
  }
  // Returns here because there is no row to select below.
  if (devices_.empty()) {
    SetStatus(
        "No serial device was found: plug the glove in, switch it on and choose Search "
        "again.");
    return;
  }
  SetStatus(answered >= 0 ? "Choose the glove's device, give it a label and the hand, then Add."
                          : "No glove answered: switch it on and choose Search again, or pick "
                            "its device anyway.");
  // If nothing answered, the first row is selected, so that a device is still proposed. Setting
  // the state also raises the selection event, through which OnSelect fills in the port.
  const long row = answered >= 0 ? answered : 0;
  list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// Proposes a port number for the device just selected, replacing whatever the port field held.
void AddDialog::OnSelect(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= devices_.size()) return;
  const setup::FoundDevice& device = devices_[row];
  // The port that already points at the device, or the one detect suggests, or the next free;
  // never one that a glove of the project has already.
  std::int32_t port = DevicePort(device);
  // Zero means no port yet. If the device suggests 3 and a glove of the project has COM3, port
  // becomes 0, the loop ends and the next free port is taken; a device without a port takes the
  // same way.
  for (std::size_t i = 0; port && i < project_.gloves.size(); ++i)
    if (project_.gloves[i].comport == port) port = 0;
  if (!port) port = setup::NextFreePort(project_);
  port_->SetValue(port);
}

void AddDialog::OnSearch(wxCommandEvent&) { Search(); }

// Checks in turn the device, the label, the port and any sharing with other gloves. Each refusal
// leaves the dialog open with the reason in the status line, and nothing is passed to AddGlove
// until all have been dealt with.
void AddDialog::OnAdd(wxCommandEvent&) {
  const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0 || static_cast<std::size_t>(row) >= devices_.size()) {
    SetStatus("Choose the glove's device in the list first.");
    list_->SetFocus();
    return;
  }
  // An empty refusal means that the label is accepted; otherwise its text tells the user why not.
  const std::string labelRefusal = setup::LabelRefusal(label_->GetValue());
  if (!labelRefusal.empty()) {
    SetStatus(wxString::FromUTF8(Sentence(labelRefusal)));
    label_->SetFocus();
    return;
  }
  const setup::FoundDevice& device = devices_[row];
  setup::AddRequest request;
  request.label = LabelBytes(label_->GetValue());
  // The index follows the order of the hands in the constructor: Right is 0 and Left is 1.
  request.type = hand_->GetSelection() == 1 ? 1 : 0;
  if (kPortLinks) {
    request.port = port_->GetValue();
    // The name detect shows and suggests: the /dev/serial/by-id one where the device has it.
    request.device = device.shown;
  } else {
    // COMn itself: its number, and no link.
    request.port = device.linkedPort;
    // A number below 1 is no COM port, so the request is not made.
    if (request.port < 1) {
      SetStatus("That port has no COM number: choose another one, or Search again.");
      list_->SetFocus();
      return;
    }
  }
  // A second glove on a port or a device that one has already: only when the user says so.
  const std::vector<DataGlove> sharing =
      setup::GlovesSharing(project_, request.port, kPortLinks ? request.device : std::string());
  if (!sharing.empty()) {
    // Only the first glove that shares is named, even if there are several. Both wordings take the
    // same arguments in the same order: glove id, label, requested port.
    const DataGlove& first = sharing.front();
    const wxString question = wxString::Format(
        first.comport == request.port
            ? "Glove %d \"%s\" is registered on COM%d already. Add a second glove on it?"
            : "Glove %d \"%s\" reaches the same device already. Add a second glove on it "
              "(COM%d)?",
        first.id, ShownLabel(first.label), request.port);
    // No is the default button, so pressing Enter by habit does not add a second glove. Any result
    // other than Yes counts as No.
    wxMessageDialog ask(this, question, "Add glove", wxYES_NO | wxNO_DEFAULT);
    if (ask.ShowModal() != wxID_YES) {
      SetStatus("Nothing added: choose another device or port, or Add again.");
      return;
    }
  }
  setup::AddedGlove added;
  std::string error;
  if (!setup::AddGlove(project_, state_, request, added, error)) {
    // A failed save: the store told the window; the dialog says it too, with the fix.
    if (error.empty())
      error =
          "The project file could not be saved: check for enough space on the disk and that "
          "this user may write to " +
          platform::ConfigFolder();
    SetStatus(wxString::FromUTF8(Sentence(error)));
    return;
  }
  // The id is stored before the dialog ends, so it is there when the modal call returns. The
  // result wxID_ADD tells the caller that a glove was added, as opposed to wxID_CANCEL.
  addedId_ = added.id;
  EndModal(wxID_ADD);
}
