// The main window, in-process on a virtual X server: the list filled from a real project file,
// selection by real clicks, the two buttons through the states idle and running with a worker
// on a simulated glove, the boxes it shows, and its layout.
#include "app/myframe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "glove/project.h"
#include "platform/folders.h"
#include "platform/sound.h"
#include "pointer/finger_map.h"
#include "pointer/finger_store.h"
#include "pointer/pointer_actions.h"
#include "tests/e2e/glove_sample.h"
#include "tests/gui/expect_box.h"
#include "tests/gui/gui_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"

namespace {

using gui_test::Box;
using gui_test::ExpectBox;
using gui_test::RunUntil;
using testing::ElementsAre;

// Counts the tones of the window and of its worker; plays none.
class CountingSound : public platform::Sound {
 public:
  void Beep(unsigned hz, unsigned ms) override {
    if (hz == 1500 && ms == 50) ++beeps;
  }
  // The two-tone sounds of a pause and a resume, by their direction.
  void Play(const std::vector<platform::Tone>& tones) override {
    std::lock_guard<std::mutex> lock(mutex_);
    played_.push_back(tones.front().frequencyHz > tones.back().frequencyHz ? "falling" : "rising");
  }
  std::vector<std::string> played() {
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
  }
  std::atomic<int> beeps{0};

 private:
  std::mutex mutex_;
  std::vector<std::string> played_;
};

// Keeps the X pointer where the test's clicks put it.
class NullPointer : public PointerActions {
 public:
  int MoveCursorBy(int, int) override { return 1; }
  int LeftDown() override { return 0; }
  int LeftUp() override { return 0; }
  int RightDown() override { return 0; }
  int RightUp() override { return 0; }
};

class Messages : public platform::Messages {
 public:
  void Show(const wxString& text) override { shown.push_back(text.utf8_string()); }
  std::vector<std::string> shown;
};

// The real window, with its parts in view and the worker's desktop and sound replaced.
class TestFrame : public MyFrame {
 public:
  TestFrame(CountingSound& sound, bool* destroyed)
      : MyFrame(sound), sound_(sound), destroyed_(destroyed) {}
  ~TestFrame() override {
    if (destroyed_) *destroyed_ = true;
  }

  using MyFrame::list;
  using MyFrame::project;
  using MyFrame::selectedId;
  using MyFrame::startButton;
  using MyFrame::stopButton;
  using MyFrame::thread;
  bool failThreadCreation = false;

 protected:
  SamplingThread* NewWorker(DataGlove& glove, Project& project,
                            platform::Messages& messages) override {
    return new SamplingThread(glove, project, messages, sound_,
                              [] { return std::unique_ptr<PointerActions>(new NullPointer); });
  }
  wxThreadError CreateWorkerThread(SamplingThread& worker) override {
    return failThreadCreation ? wxTHREAD_NO_RESOURCE : MyFrame::CreateWorkerThread(worker);
  }

 private:
  CountingSound& sound_;
  bool* destroyed_;
};

struct GloveSpec {
  std::string label;
  std::int32_t id;
  std::int32_t type;
  std::int32_t comport;
};

constexpr long kBoxStyle = wxOK | wxCENTRE | wxICON_INFORMATION;

class MainWindow : public testing::Test {
 protected:
  MainWindow() : home_(folder_.path()) { gui_test::ClearLog(); }

  ~MainWindow() override {
    if (frame_ && !destroyed_) {
      frame_->Destroy();
      RunUntil([this] { return destroyed_; });
    }
  }

  void WriteProject(const std::vector<GloveSpec>& gloves) {
    std::filesystem::create_directories(platform::ConfigFolder());
    Messages messages;
    Project project(messages);
    for (const GloveSpec& g : gloves) project.AddGlove(g.label, g.comport, g.type).id = g.id;
    ASSERT_TRUE(project.Save());
  }

  // Opens the window and waits for its first layout.
  void Open() {
    frame_ = new TestFrame(sound_, &destroyed_);
    frame_->Show();
    ASSERT_TRUE(RunUntil([this] { return frame_->list->GetPosition() == wxPoint(0, 0); }));
  }

  // A glove on `comport` that streams a level, open hand from "ssss" to "eeee".
  void SimulateGlove(
      int comport, sim::GloveStream::Source source = [](double) { return sim::RawSample(); }) {
    std::string error;
    sim_ = sim::SimGlove::OpenPty(error);
    ASSERT_TRUE(sim_) << error;
    ASSERT_TRUE(sim_->LinkAs(comport, error)) << error;
    stream_ = std::make_unique<sim::GloveStream>(*sim_, 100, std::move(source));
    stream_->OnCommand(
        [this](sim::Command c, std::uint64_t) { (c == sim::Command::Start ? starts_ : stops_)++; });
    stream_->Start();
  }

  // Everything the program sent to the glove. The stream is stopped first: its thread reads the
  // line too, and the test may only read it once that thread is gone.
  std::string HostBytes() {
    stream_.reset();
    sim_->Receive(200);
    return std::string(sim_->received().begin(), sim_->received().end());
  }

  void Click(wxWindow* window, wxPoint at) {
    wxUIActionSimulator ui;
    ui.MouseMove(window->ClientToScreen(at));
    ui.MouseClick();
  }
  void ClickButton(wxButton* button) {
    const wxSize size = button->GetClientSize();
    Click(button, wxPoint(size.x / 2, size.y / 2));
  }
  // A click on the middle of row `row`; waits until the list has taken it.
  void ClickRow(long row) {
    wxRect rect;
    ASSERT_TRUE(frame_->list->GetItemRect(row, rect));
    Click(frame_->list, wxPoint(rect.x + 20, rect.y + rect.height / 2));
    ASSERT_TRUE(RunUntil(
        [this, row] { return frame_->list->GetItemState(row, wxLIST_STATE_SELECTED) != 0; }));
  }

  // The state table: idle or running.
  void ExpectIdle() {
    EXPECT_TRUE(frame_->startButton->IsEnabled());
    EXPECT_FALSE(frame_->stopButton->IsEnabled());
    EXPECT_TRUE(frame_->list->IsEnabled());
  }
  void ExpectRunning() {
    EXPECT_FALSE(frame_->startButton->IsEnabled());
    EXPECT_TRUE(frame_->stopButton->IsEnabled());
    EXPECT_FALSE(frame_->list->IsEnabled());
  }

  // A button event as a click on an enabled button sends it, handled before this returns.
  void Press(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(frame_->FindWindow(id));
    frame_->ProcessWindowEvent(event);
  }

  testing_support::TempDir folder_;
  testing_support::IsolatedHome home_;
  CountingSound sound_;
  TestFrame* frame_ = nullptr;
  bool destroyed_ = false;
  std::unique_ptr<sim::SimGlove> sim_;
  std::unique_ptr<sim::GloveStream> stream_;
  std::atomic<int> starts_{0};
  std::atomic<int> stops_{0};
};

TEST_F(MainWindow, controls_areAsBuilt) {
  frame_ = new TestFrame(sound_, &destroyed_);
  // Before the first layout.
  EXPECT_EQ(frame_->list->GetPosition(), wxPoint(10, 20));
  EXPECT_EQ(frame_->list->GetSize(), wxSize(100, 100));

  EXPECT_EQ(frame_->GetTitle(), "Zervo 2.0 - Trevani");
  EXPECT_EQ(frame_->GetName(), "frame");
  EXPECT_EQ(frame_->GetWindowStyleFlag() & wxDEFAULT_FRAME_STYLE, wxDEFAULT_FRAME_STYLE);
  EXPECT_EQ(frame_->GetMenuBar(), nullptr);
  ASSERT_NE(frame_->GetStatusBar(), nullptr);  // what the window does, in words
  EXPECT_EQ(frame_->GetToolBar(), nullptr);

  struct Control {
    wxWindow* window;
    int id;
    const char* label;
    const char* shown;  // the label as drawn
    const char* name;
  };
  // The buttons' labels as given, each with the underlined letter of its mnemonic.
  const Control controls[] = {
      {frame_->list, 6002, "", "", ""},
      {frame_->startButton, 6006, "&Start Emulation", "Start Emulation", "button"},
      {frame_->stopButton, 6007, "S&top Emulation", "Stop Emulation", "button"}};
  ASSERT_EQ(frame_->GetChildren().size(), 4u);  // the three and the status line
  for (const Control& c : controls) {
    EXPECT_EQ(c.window->GetParent(), frame_);
    EXPECT_EQ(c.window->GetId(), c.id);
    EXPECT_EQ(c.window->GetName(), c.name);
    if (c.window != frame_->list) {
      EXPECT_EQ(c.window->GetLabel(), c.label);
      EXPECT_EQ(wxStripMenuCodes(c.window->GetLabel()), c.shown);
    }
  }
  for (int c = 0; c < 3; ++c) EXPECT_EQ(frame_->list->GetColumnWidth(c), 80) << c;
  EXPECT_TRUE(frame_->list->InReportView());
  EXPECT_TRUE(frame_->list->HasFlag(wxLC_SINGLE_SEL));

  const wxIconBundle icons = frame_->GetIcons();
  ASSERT_EQ(icons.GetIconCount(), 2u);
  EXPECT_TRUE(icons.GetIcon(wxSize(32, 32), wxIconBundle::FALLBACK_NONE).IsOk());
  EXPECT_TRUE(icons.GetIcon(wxSize(16, 16), wxIconBundle::FALLBACK_NONE).IsOk());

  frame_->Show();
  ExpectIdle();
}

TEST_F(MainWindow, list_showsEveryGloveInProjectOrder) {
  WriteProject({{"Right glove", 4, 0, 3},
                {"Left glove", 9, 1, 12},
                {"Odd", 2, 5, 1},
                {"Caf\xE9 \x80", -7, 0, 0},
                {"\x1B[2J\x7F", 11, 0, 2}});
  Open();
  wxListCtrl* list = frame_->list;

  const char* headings[] = {"Label", "Type", "Com Port"};
  ASSERT_EQ(list->GetColumnCount(), 3);
  for (int c = 0; c < 3; ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
    ASSERT_TRUE(list->GetColumn(c, column));
    EXPECT_EQ(column.GetText(), headings[c]);
    EXPECT_EQ(column.GetAlign(), wxLIST_FORMAT_LEFT);
  }

  struct Row {
    const char* label;  // UTF-8
    const char* type;
    const char* port;
    long id;
  };
  const Row rows[] = {{"Right glove", "Right", "3", 4},
                      {"Left glove", "Left", "12", 9},
                      {"Odd", "Left", "1", 2},
                      {"Caf\xC3\xA9 \xE2\x82\xAC", "Right", "0", -7},
                      // Control characters written out, as the set-up window writes them.
                      {"\\x1B[2J\\x7F", "Right", "2", 11}};
  ASSERT_EQ(list->GetItemCount(), 5);
  for (long r = 0; r < 5; ++r) {
    SCOPED_TRACE(rows[r].label);
    EXPECT_EQ(list->GetItemText(r, 0).utf8_string(), rows[r].label);
    EXPECT_EQ(list->GetItemText(r, 1), rows[r].type);
    EXPECT_EQ(list->GetItemText(r, 2), rows[r].port);
    EXPECT_EQ(static_cast<long>(list->GetItemData(r)), rows[r].id);
  }
  EXPECT_EQ(list->GetSelectedItemCount(), 0);
  EXPECT_EQ(frame_->selectedId, -1);
  EXPECT_EQ(frame_->project.current, nullptr);
}

TEST_F(MainWindow, noProjectFile_emptyList) {
  Open();
  EXPECT_EQ(frame_->list->GetItemCount(), 0);
  EXPECT_EQ(frame_->list->GetColumnCount(), 3);
}

TEST_F(MainWindow, layout_followsClientSize) {
  Open();

  struct Size {
    int w, h;
  };
  for (const Size s : {Size{400, 300}, Size{640, 480}, Size{300, 300}}) {
    frame_->SetClientSize(s.w, s.h);
    EXPECT_TRUE(RunUntil([&] { return frame_->list->GetSize() == wxSize(s.w, s.h - 50); }))
        << s.w << "x" << s.h;
    EXPECT_EQ(frame_->GetClientSize(), wxSize(s.w, s.h));
    EXPECT_EQ(frame_->list->GetRect(), wxRect(0, 0, s.w, s.h - 50));
    EXPECT_EQ(frame_->startButton->GetRect(), wxRect(0, s.h - 45, s.w, 20));
    EXPECT_EQ(frame_->stopButton->GetRect(), wxRect(0, s.h - 24, s.w, 20));
  }
  // Type and Com Port keep the toolkit's width; the label takes the rest of the row, so that a
  // long label is not cut with most of the row empty.
  EXPECT_EQ(frame_->list->GetColumnWidth(1), 80);
  EXPECT_EQ(frame_->list->GetColumnWidth(2), 80);
  EXPECT_EQ(frame_->list->GetColumnWidth(0), frame_->list->GetClientSize().x - 160);
}

// The window from the keyboard alone, as typed into the X server. With one glove in the list,
// Down, Up and Space each select it; Alt and the underlined letter press a button; Escape
// stops a run and, while idle, does nothing (it never closes the window).
TEST_F(MainWindow, keyboard_keysSelectTheOnlyGlove_mnemonicStarts_escapeStopsTheRun) {
  WriteProject({{"only glove", 7, 0, 5}});
  Open();
  wxUIActionSimulator keys;
  // Without a window manager the keyboard goes to the window under the pointer.
  keys.MouseMove(frame_->list->GetScreenRect().GetBottomRight() - wxPoint(10, 10));
  frame_->list->SetFocus();
  gui_test::RunFor(200);
  struct Case {
    const char* name;
    int key;
  };
  for (const Case c : {Case{"Down", WXK_DOWN}, Case{"Up", WXK_UP}, Case{"Space", WXK_SPACE}}) {
    SCOPED_TRACE(c.name);
    frame_->FillList();  // nothing selected
    ASSERT_EQ(frame_->selectedId, -1);
    keys.Char(c.key);
    EXPECT_TRUE(RunUntil([&] { return frame_->selectedId == 7; }));
    EXPECT_NE(frame_->list->GetItemState(0, wxLIST_STATE_SELECTED), 0);
  }

  SimulateGlove(5);
  keys.Char('s', wxMOD_ALT);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1; }));
  ExpectRunning();
  keys.Char(WXK_ESCAPE);
  ASSERT_TRUE(RunUntil([this] { return stops_ == 1 && frame_->startButton->IsEnabled(); }));
  ExpectIdle();
  keys.Char(WXK_ESCAPE);
  gui_test::RunFor(300);
  EXPECT_FALSE(destroyed_) << "Escape closed the window";
  ExpectIdle();
  EXPECT_EQ(starts_, 1);
}

TEST_F(MainWindow, select_clickedRowBecomesCurrent_deselectKeepsIt) {
  WriteProject({{"first", 1, 0, 3}, {"second", 5, 1, 4}, {"third", 8, 0, 5}});
  Open();
  ClickRow(1);
  EXPECT_EQ(frame_->selectedId, 5);
  ASSERT_NE(frame_->project.current, nullptr);
  EXPECT_EQ(frame_->project.current, frame_->project.GetGlove(5));

  ClickRow(2);
  EXPECT_EQ(frame_->selectedId, 8);
  EXPECT_EQ(frame_->project.current, frame_->project.GetGlove(8));

  // Deselecting the row changes nothing: the glove stays selected and Start uses it.
  frame_->list->SetItemState(2, 0, wxLIST_STATE_SELECTED);
  gui_test::RunFor(50);
  ASSERT_EQ(frame_->list->GetSelectedItemCount(), 0);
  EXPECT_EQ(frame_->selectedId, 8);
  EXPECT_EQ(frame_->project.current, frame_->project.GetGlove(8));

  SimulateGlove(5);
  ClickButton(frame_->startButton);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1; }));
  ExpectRunning();
  EXPECT_TRUE(frame_->project.GetGlove(8)->sampling);
}

TEST_F(MainWindow, start_withoutSelection_saysNoGloveSelected_staysIdle) {
  for (bool withGloves : {false, true}) {
    SCOPED_TRACE(withGloves ? "gloves listed, none selected" : "empty project");
    if (withGloves) WriteProject({{"glove", 1, 0, 3}});
    Open();
    Box box;
    wxTEST_DIALOG(ClickButton(frame_->startButton);
                  RunUntil([&box] { return box.shown > 0; }), ExpectBox(box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Message");
    EXPECT_EQ(box.text, "No glove selected");
    EXPECT_EQ(box.style, kBoxStyle);
    ExpectIdle();
    EXPECT_EQ(sound_.beeps, 0);
    frame_->Destroy();
    ASSERT_TRUE(RunUntil([this] { return destroyed_; }));
    destroyed_ = false;
    frame_ = nullptr;
  }
}

TEST_F(MainWindow, startStop_clicks_switchStates_andBeepAtBothEnds) {
  WriteProject({{"glove", 1, 0, 3}});
  SimulateGlove(3);
  Open();
  ClickRow(0);

  ClickButton(frame_->startButton);
  ASSERT_TRUE(RunUntil([this] { return !frame_->startButton->IsEnabled(); }));
  ExpectRunning();
  EXPECT_EQ(sound_.beeps, 1);
  EXPECT_TRUE(frame_->project.current->sampling);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1 && stream_->packetsSent() > 10; }));

  // While running, clicks on Start and on the list do nothing.
  ClickButton(frame_->startButton);
  gui_test::RunFor(100);
  EXPECT_EQ(sound_.beeps, 1);
  EXPECT_EQ(starts_, 1);

  ClickButton(frame_->stopButton);
  ASSERT_TRUE(RunUntil([this] { return frame_->startButton->IsEnabled(); }));
  ExpectIdle();
  EXPECT_EQ(sound_.beeps, 2);
  EXPECT_EQ(frame_->thread, nullptr);
  EXPECT_FALSE(frame_->project.current->sampling);
  EXPECT_TRUE(RunUntil([this] { return stops_ == 1; }));

  // A second run on the same glove.
  ClickButton(frame_->startButton);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 2; }));
  ExpectRunning();
  ClickButton(frame_->stopButton);
  ASSERT_TRUE(RunUntil([this] { return frame_->startButton->IsEnabled(); }));
  EXPECT_EQ(sound_.beeps, 4);
  EXPECT_TRUE(RunUntil([this] { return stops_ == 2; }));
}

TEST_F(MainWindow, stop_whileStreaming_returnsAfterTheWorkersStopSequence) {
  WriteProject({{"glove", 1, 0, 3}});
  SimulateGlove(3);
  Open();
  ClickRow(0);
  Press(ID_START);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1 && stream_->packetsSent() > 10; }));

  Press(ID_STOP);
  // OnStop has returned: the worker's tone has been played and its thread is gone.
  EXPECT_EQ(sound_.beeps, 2);
  EXPECT_EQ(frame_->thread, nullptr);
  ExpectIdle();
  EXPECT_EQ(HostBytes(), "sssseeee");
}

TEST_F(MainWindow, portCannotBeOpened_warningBox_staysRunning_untilStop) {
  WriteProject({{"glove", 1, 0, 7}});
  // COM7 is a folder here: it exists, and it is no device.
  std::filesystem::create_directories(platform::ConfigFolder() + "/ports/COM7");
  Open();
  ClickRow(0);
  Box box;
  wxTEST_DIALOG(Press(ID_START); RunUntil([&box] { return box.shown > 0; }), ExpectBox(box));
  EXPECT_EQ(box.caption, "Message");
  EXPECT_EQ(box.text, "Warning: Cannot open selected comport");
  EXPECT_EQ(box.style, kBoxStyle);
  ExpectRunning();
  ASSERT_TRUE(RunUntil([this] { return frame_->thread->ended.load(); }));
  EXPECT_EQ(frame_->RunState(), "idle") << "what the bus says, once the worker has ended";

  const auto start = std::chrono::steady_clock::now();
  Press(ID_STOP);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  ExpectIdle();
  EXPECT_EQ(frame_->thread, nullptr);
  EXPECT_EQ(sound_.beeps, 1);  // the window's only: the worker's run never began
}

// The status line says at each moment what the window does, in a line of the font's height
// (so at 200 % too); a glove that sends nothing and a port that does not open are named there.
TEST_F(MainWindow, statusLine_saysWhatTheWindowDoes) {
  WriteProject({{"streaming", 1, 0, 3}, {"silent", 2, 0, 4}, {"nowhere", 3, 0, 7}});
  SimulateGlove(3);
  std::string error;
  auto silent = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(silent) << error;
  ASSERT_TRUE(silent->LinkAs(4, error)) << error;
  std::filesystem::create_directories(platform::ConfigFolder() + "/ports/COM7");  // no device
  Open();
  wxStatusBar* bar = frame_->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_GE(bar->GetSize().y, frame_->GetCharHeight());
  const auto status = [bar] { return bar->GetStatusText().utf8_string(); };
  const auto shows = [&](const std::string& text) {
    return RunUntil([&] { return status() == text; }, 10000);
  };
  EXPECT_EQ(status(), "No run");

  ASSERT_TRUE(frame_->SelectGlove(1));
  Press(ID_START);
  EXPECT_TRUE(shows("Running glove 1 on COM3")) << status();
  frame_->PauseRun();
  EXPECT_TRUE(shows("Paused: glove 1 on COM3")) << status();
  frame_->ResumeRun();
  EXPECT_TRUE(shows("Running glove 1 on COM3")) << status();
  Press(ID_STOP);
  EXPECT_TRUE(shows("No run")) << status();

  // Nothing answers on COM4: said once a read's time-out has passed without a packet.
  ASSERT_TRUE(frame_->SelectGlove(2));
  Press(ID_START);
  EXPECT_TRUE(shows("Running glove 2 on COM4")) << status();
  EXPECT_TRUE(
      shows("Running glove 2 on COM4. The glove on COM4 sent nothing for 4 seconds: "
            "switch it on, and check that COM4 is its port (zervo-project check)."))
      << status();
  Press(ID_STOP);

  // A start that nobody clicked waits for its port, and says why it has not opened.
  frame_->StartGlove(3);
  EXPECT_TRUE(RunUntil([&] {
    return status().rfind("Waiting for the glove on COM7: COM7 did not open (", 0) == 0;
  })) << status();
  Press(ID_STOP);
  EXPECT_TRUE(shows("No run")) << status();

  // A clicked Start keeps its box, and the line says why the run ended.
  Box box;
  wxTEST_DIALOG(Press(ID_START); RunUntil([&box] { return box.shown > 0; }), ExpectBox(box));
  EXPECT_EQ(box.text, "Warning: Cannot open selected comport");
  EXPECT_TRUE(RunUntil([&] { return status().rfind("No run: COM7 did not open (", 0) == 0; }))
      << status();
  Press(ID_STOP);
  EXPECT_TRUE(shows("No run")) << status();
}

TEST_F(MainWindow, threadCannotBeCreated_logsError_runningUntilStop) {
  WriteProject({{"glove", 1, 0, 3}});
  SimulateGlove(3);
  Open();
  frame_->failThreadCreation = true;
  ClickRow(0);

  Press(ID_START);
  std::vector<std::string> errors;
  for (const auto& r : gui_test::LoggedRecords())
    if (r.level == wxLOG_Error) errors.push_back(r.text);
  EXPECT_THAT(errors, ElementsAre("Can't create sampling thread!"));
  ExpectRunning();
  EXPECT_EQ(frame_->thread, nullptr);
  EXPECT_TRUE(frame_->project.current->sampling);
  EXPECT_EQ(sound_.beeps, 1);

  const auto start = std::chrono::steady_clock::now();
  Press(ID_STOP);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  ExpectIdle();
  EXPECT_FALSE(frame_->project.current->sampling);
  gui_test::RunFor(200);
  EXPECT_EQ(starts_, 0);  // nothing ever opened the port
}

TEST_F(MainWindow, closeDuringRun_stopsAndWaitsForTheWorker) {
  WriteProject({{"glove", 1, 0, 3}});
  SimulateGlove(3);
  Open();
  ClickRow(0);
  Press(ID_START);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1 && stream_->packetsSent() > 10; }));

  EXPECT_TRUE(frame_->Close());
  ASSERT_TRUE(RunUntil([this] { return destroyed_; }));
  // The window is gone, and with it the project: the worker had finished its stop sequence.
  EXPECT_EQ(sound_.beeps, 2);
  EXPECT_TRUE(RunUntil([this] { return stops_ == 1; }));
  EXPECT_EQ(HostBytes(), "sssseeee");
}

TEST_F(MainWindow, closeWhileBoxOpen_waitsForTheBox) {
  Open();
  Box box;
  bool closedInsideBox = true;
  bool aliveInsideBox = false;
  wxTEST_DIALOG(Press(ID_START), ExpectBox(box, [&] {
                  closedInsideBox = frame_->Close();
                  gui_test::RunFor(100);
                  aliveInsideBox = !destroyed_;
                }));
  EXPECT_EQ(box.shown, 1);
  EXPECT_FALSE(closedInsideBox);
  EXPECT_TRUE(aliveInsideBox);
  // Once the box is gone the close goes ahead.
  EXPECT_TRUE(RunUntil([this] { return destroyed_; }));
}

}  // namespace

// ---- commands of later programs ----------------------------------------------------------

// The session's side as the window sees it: who takes the commands, and each state it was told.
class RecordingSession : public platform::SessionInstance {
 public:
  void SetReceiver(platform::RemoteReceiver* receiver) override { this->receiver = receiver; }
  void StateChanged() override {
    states.push_back(receiver ? receiver->State() : "no receiver");
    if (receiver) holds.push_back({receiver->Scrolling(), receiver->DragHeld()});
  }
  platform::RemoteReceiver* receiver = nullptr;
  std::vector<std::string> states;
  // What the fingers held at each telling: scrolling, a drag held.
  std::vector<std::pair<bool, bool>> holds;
};

class RemoteCommands : public MainWindow {
 protected:
  // The window goes first, as in the program: it lets go of the session as it is destroyed.
  ~RemoteCommands() override {
    if (frame_ && !destroyed_) {
      frame_->Destroy();
      RunUntil([this] { return destroyed_; });
    }
  }

  // Hands `command` over as the session does and lets the window carry it out.
  void Carry(platform::Remote what, std::int32_t glove = 0) {
    ASSERT_NE(session_.receiver, nullptr);
    session_.receiver->Carry({what, glove});
    gui_test::RunFor(50);
  }

  RecordingSession session_;
};

TEST_F(RemoteCommands, eachCommandActsAsItsButton_andEachChangeOfStateIsTold) {
  using platform::Remote;
  WriteProject({{"glove", 1, 0, 3}});
  SimulateGlove(3);
  Open();
  frame_->ServeSession(session_);
  EXPECT_EQ(frame_->RunState(), "idle");

  Carry(Remote::Pause);  // nothing to pause
  Carry(Remote::Stop);
  EXPECT_TRUE(session_.states.empty());
  EXPECT_TRUE(sound_.played().empty());

  Carry(Remote::Start, 1);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1; }));
  ExpectRunning();
  EXPECT_EQ(sound_.beeps, 1);
  Carry(Remote::Start, 1);  // Start is disabled while a run is on
  Carry(Remote::Resume);    // and a running run has nothing to resume
  EXPECT_EQ(sound_.beeps, 1);

  Carry(Remote::Pause);
  EXPECT_EQ(frame_->RunState(), "paused");
  EXPECT_TRUE(frame_->thread->paused);
  ExpectRunning();  // the buttons keep their meaning: Start stays disabled
  Carry(Remote::Pause);
  Carry(Remote::Toggle);
  EXPECT_EQ(frame_->RunState(), "running");
  EXPECT_FALSE(frame_->thread->paused);
  Carry(Remote::Toggle);
  EXPECT_EQ(frame_->RunState(), "paused");

  Carry(Remote::Stop);  // from a paused run
  EXPECT_EQ(frame_->RunState(), "idle");
  ExpectIdle();
  EXPECT_EQ(sound_.beeps, 2);
  ASSERT_TRUE(RunUntil([this] { return stops_ == 1; }));

  Carry(Remote::Toggle);  // idle: the selected glove's run
  ASSERT_TRUE(RunUntil([this] { return starts_ == 2; }));
  EXPECT_EQ(frame_->RunState(), "running");
  Carry(Remote::Stop);
  ASSERT_TRUE(RunUntil([this] { return stops_ == 2; }));

  EXPECT_THAT(session_.states,
              ElementsAre("running", "paused", "running", "paused", "idle", "running", "idle"));
  EXPECT_THAT(sound_.played(), ElementsAre("falling", "rising", "falling"));
  EXPECT_EQ(HostBytes(), "sssseeeesssseeee") << "no command to the glove at a pause";
}

// What the glove's fingers hold shows in the status line and is told with the state, as soon as
// the run says so; a pause lets go of both, and the line and the listener follow.
TEST_F(RemoteCommands, fingersHold_shownInTheStatusLine_andTold_untilThePauseLetsGo) {
  WriteProject({{"glove", 1, 0, 3}});
  // Finger 1 scrolls while it is bent, finger 2 holds a drag from one bend to the next.
  FingerChange change;
  change.on = true;
  change.actions[0] = FingerAction::kScroll;
  change.actions[1] = FingerAction::kDrag;
  std::string error;
  ASSERT_TRUE(SaveFingers(1, change, error)) << error;
  std::atomic<int> pose{0};
  const std::array<double, 5> bends[] = {
      {0, 0, 0, 0, 0}, {80, 0, 0, 0, 0}, {80, 80, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 80, 0, 0, 0}};
  SimulateGlove(3, [&](double) { return e2e::Sample(0, 0, bends[pose.load()]); });
  Open();
  frame_->ServeSession(session_);
  ASSERT_TRUE(frame_->SelectGlove(1));
  Press(ID_START);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1; }));
  const auto status = [this] { return frame_->GetStatusBar()->GetStatusText().utf8_string(); };

  // What the line says while the fingers hold: scrolling, a drag, both, and neither.
  struct Case {
    int pose;
    const char* line;
    bool scrolling;
    bool dragHeld;
  };
  const Case cases[] = {
      {0, "Running glove 1 on COM3", false, false},
      {1, "Running glove 1 on COM3: scrolling", true, false},
      {2, "Running glove 1 on COM3: scrolling, a drag held", true, true},
      {3, "Running glove 1 on COM3: a drag held", false, true},
      {4, "Running glove 1 on COM3", false, false},  // the next bend lets the drag go
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    pose = c.pose;
    EXPECT_TRUE(RunUntil([&] { return status() == c.line; }, 5000)) << status();
    EXPECT_TRUE(RunUntil([&] {
      return !session_.holds.empty() &&
             session_.holds.back() == std::make_pair(c.scrolling, c.dragHeld);
    })) << "told to the bus";
    EXPECT_EQ(frame_->RunState(), "running");
  }

  // A drag held while scrolling: a pause lets go of both, and the line follows.
  pose = 0;
  RunUntil([] { return false; }, 300);  // the glove's averages see the open hand
  pose = 2;
  ASSERT_TRUE(RunUntil([&] { return frame_->DragHeld() && frame_->Scrolling(); }));
  frame_->PauseRun();
  EXPECT_TRUE(RunUntil([&] { return status() == "Paused: glove 1 on COM3"; })) << status();
  EXPECT_TRUE(RunUntil([&] { return !frame_->Scrolling() && !frame_->DragHeld(); }));
  pose = 0;
  frame_->ResumeRun();
  EXPECT_TRUE(RunUntil([&] { return status() == "Running glove 1 on COM3"; })) << status();
  Press(ID_STOP);
  EXPECT_FALSE(frame_->Scrolling());
  EXPECT_FALSE(frame_->DragHeld());
}

// Counts the dialogs that would have been shown, and answers each at once.
class BoxCounter : public wxModalDialogHook {
 public:
  BoxCounter() { Register(); }
  ~BoxCounter() override { Unregister(); }
  int shown = 0;

 protected:
  int Enter(wxDialog*) override {
    ++shown;
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

// Another program's command that cannot be carried out is refused to it (the session answers
// the caller with the reason); carried out anyway, it opens no box either.
TEST_F(RemoteCommands, toggleWithNothingSelected_twoGloves_refused_noBox) {
  WriteProject({{"first", 1, 0, 3}, {"second", 2, 1, 4}});
  Open();
  frame_->ServeSession(session_);
  BoxCounter boxes;
  EXPECT_EQ(session_.receiver->Refusal({platform::Remote::Toggle, 0}), "No glove selected");
  Carry(platform::Remote::Toggle);
  gui_test::RunFor(200);
  EXPECT_EQ(boxes.shown, 0);
  ExpectIdle();
  ASSERT_TRUE(frame_->SelectGlove(2));
  EXPECT_EQ(session_.receiver->Refusal({platform::Remote::Toggle, 0}), "");
}

TEST_F(RemoteCommands, toggleWithNothingSelected_oneGlove_startsIt) {
  WriteProject({{"glove", 1, 0, 3}});
  SimulateGlove(3);
  Open();
  frame_->ServeSession(session_);
  EXPECT_EQ(session_.receiver->Refusal({platform::Remote::Toggle, 0}), "");
  Carry(platform::Remote::Toggle);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1; }));
  EXPECT_EQ(frame_->RunState(), "running");
  EXPECT_EQ(frame_->selectedId, 1);
  Carry(platform::Remote::Stop);
  ASSERT_TRUE(RunUntil([this] { return stops_ == 1; }));
}

TEST_F(RemoteCommands, unknownGlove_refusedWithItsId_noBox_selectionUnchanged) {
  WriteProject({{"first", 1, 0, 3}, {"second", 2, 1, 4}});
  Open();
  frame_->ServeSession(session_);
  struct Case {
    std::int32_t selectedBefore;
    platform::Remote what;
    std::int32_t id;
    std::string text;
  };
  BoxCounter boxes;
  for (const Case& c : {Case{-1, platform::Remote::Start, 7, "No glove with id 7"},
                        Case{2, platform::Remote::Start, 0, "No glove with id 0"},
                        Case{1, platform::Remote::Select, -3, "No glove with id -3"}}) {
    SCOPED_TRACE(c.text);
    if (c.selectedBefore > 0) {
      ASSERT_TRUE(frame_->SelectGlove(c.selectedBefore));
    }
    const std::int32_t selected = frame_->selectedId;
    EXPECT_EQ(session_.receiver->Refusal({c.what, c.id}), c.text);
    Carry(c.what, c.id);
    gui_test::RunFor(100);
    EXPECT_EQ(boxes.shown, 0);
    EXPECT_EQ(frame_->selectedId, selected);
    ExpectIdle();
  }
  EXPECT_EQ(session_.receiver->Refusal({platform::Remote::Start, 2}), "");
}

// While a run is on, a start or a select of a glove that the project lacks is refused as while
// idle: the later program says so and ends with status 1, instead of 0 for nothing done.
TEST_F(RemoteCommands, unknownGlove_refusedDuringARunToo) {
  WriteProject({{"glove", 1, 0, 3}});
  SimulateGlove(3);
  Open();
  frame_->ServeSession(session_);
  frame_->StartGlove(1);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1; }));
  EXPECT_EQ(session_.receiver->Refusal({platform::Remote::Start, 7}), "No glove with id 7");
  EXPECT_EQ(session_.receiver->Refusal({platform::Remote::Select, 7}), "No glove with id 7");
  EXPECT_EQ(session_.receiver->Refusal({platform::Remote::Start, 1}), "");
}

TEST_F(RemoteCommands, selectGlove_selectsItsRow_andStartRunsThatGlove) {
  WriteProject({{"first", 1, 0, 3}, {"second", 2, 1, 4}});
  SimulateGlove(4);
  Open();
  frame_->ServeSession(session_);
  Carry(platform::Remote::Select, 2);
  EXPECT_EQ(frame_->selectedId, 2);
  ASSERT_NE(frame_->project.current, nullptr);
  EXPECT_EQ(frame_->project.current->id, 2);
  EXPECT_NE(frame_->list->GetItemState(1, wxLIST_STATE_SELECTED), 0);
  EXPECT_EQ(frame_->list->GetItemState(0, wxLIST_STATE_SELECTED), 0);
  Press(ID_START);
  ASSERT_TRUE(RunUntil([this] { return starts_ == 1; }));
  Carry(platform::Remote::Select, 1);  // the list is disabled during a run
  EXPECT_EQ(frame_->selectedId, 2);
  Press(ID_STOP);
}

TEST_F(RemoteCommands, closedWindow_takesNoMoreCommands) {
  Open();
  frame_->ServeSession(session_);
  EXPECT_EQ(session_.receiver, frame_);
  frame_->Destroy();
  ASSERT_TRUE(RunUntil([this] { return destroyed_; }));
  EXPECT_EQ(session_.receiver, nullptr);
}
