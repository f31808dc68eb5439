// The set-up window in-process on a virtual X server, on simulated gloves: the glove list, Add
// from the device list (the same file and link as zervo-project add), the live view against
// the pointer rules' thresholds with the pointer left alone, calibration from a replayed
// recording (the same ranges as zervo-project calibrate), the check of a broken set-up, and a
// port that does not open or a glove that falls silent. Dialogs run in their real modal loops,
// driven by a scripted user from a timer.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "glove/project.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "setup/glove_recording.h"
#include "tests/setup_window/setup_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"
#include "tools/trevani-setup/add_dialog.h"
#include "tools/trevani-setup/calibrate_dialog.h"
#include "tools/trevani-setup/check_dialog.h"
#include "tools/trevani-setup/glove_picture.h"
#include "tools/trevani-setup/setup_frame.h"

namespace {

namespace fs = std::filesystem;
using setup_test::FileBytes;
using setup_test::NoMessages;
using setup_test::Press;
using setup_test::ReadText;
using setup_test::RunFor;
using setup_test::RunUntil;
using setup_test::ScriptedUser;
using setup_test::Status;
using testing::HasSubstr;

// A program run to its end, its output in `out`; returns the exit status.
int RunProgram(const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (fd < 0 || in < 0 || dup2(in, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return testing_support::AwaitExit(pid, 30000);
}

// A simulated glove on a pseudo-terminal linked as COM<n>, streaming 100 packets a second of
// what `raw` holds once it has been sent "ssss".
class StreamingGlove {
 public:
  explicit StreamingGlove(int comport)
      : glove_(comport, [this](double) {
          sim::RawSample sample;
          for (int f = 0; f < 5; ++f) sample.fingers[f] = fingers[f];
          sample.axes[0] = sim::TiltToRaw(tiltX / 10.0);
          return sample;
        }) {}
  const std::string& device() const { return glove_.device(); }
  std::uint64_t sent() const { return glove_.sent(); }

  std::atomic<int> fingers[5] = {0, 0, 0, 0, 0};
  std::atomic<int> tiltX{0};  // tenths of a degree

 private:
  setup_test::LinkedGlove glove_;  // last: it streams what the readings above hold
};

class SetupWindow : public setup_test::SetupFrameTest {
 protected:
  // The window goes before the isolated home does.
  ~SetupWindow() override { CloseFrame(); }

  // Selects the list's row as the arrow keys do, and waits until the glove streams into the
  // picture.
  void SelectStreaming(long row) {
    frame_->SelectRow(row);
    ASSERT_TRUE(RunUntil([this] { return frame_->picture()->snapshot().packets > 10; }))
        << frame_->status()->GetLabel();
  }

  std::string Link(int comport) const {
    return home.configFolder() + "/ports/COM" + std::to_string(comport);
  }

  testing_support::IsolatedHome home{temp.path()};
};

// ---- the gloves ------------------------------------------------------------------------------

TEST_F(SetupWindow, gloves_listShowsLabelHandPortAndDevice_controlsNamed) {
  AddToProject("Right glove", 3, 0);
  AddToProject("\x1b[2J\x1b]0;owned\x07", 12, 1);  // a label that would clear a terminal
  fs::create_directories(home.configFolder() + "/ports");
  fs::create_symlink("/dev/null", Link(3));
  SetupFrame& frame = Open();
  wxListCtrl* list = frame.gloveList();
  ASSERT_EQ(list->GetItemCount(), 2);
  struct Row {
    const char* label;
    const char* hand;
    const char* port;
    std::string device;
  };
  const Row rows[] = {{"Right glove", "Right", "COM3", "/dev/null"},
                      {"\\x1B[2J\\x1B]0;owned\\x07", "Left", "COM12", "/dev/ttyS11"}};
  for (long r = 0; r < 2; ++r) {
    SCOPED_TRACE(rows[r].label);
    EXPECT_EQ(list->GetItemText(r, 0).utf8_string(), rows[r].label);
    EXPECT_EQ(list->GetItemText(r, 1), rows[r].hand);
    EXPECT_EQ(list->GetItemText(r, 2), rows[r].port);
    EXPECT_EQ(list->GetItemText(r, 3).utf8_string(), rows[r].device);
    EXPECT_EQ(list->GetItemText(r, 4), "not open");
  }
  // Nothing to remove or calibrate until a glove is chosen.
  EXPECT_FALSE(frame.removeButton()->IsEnabled());
  EXPECT_FALSE(frame.calibrateButton()->IsEnabled());
  EXPECT_TRUE(frame.addButton()->IsEnabled());
  // Every control has a name for assistive tools and a label, and each button a mnemonic.
  for (wxWindow* control :
       std::vector<wxWindow*>{list, frame.addButton(), frame.removeButton(),
                              frame.calibrateButton(), frame.checkButton(), frame.picture()}) {
    EXPECT_FALSE(control->GetName().empty());
    EXPECT_FALSE(control->GetLabel().empty()) << control->GetName();
  }
  for (wxButton* button :
       {frame.addButton(), frame.removeButton(), frame.calibrateButton(), frame.checkButton()})
    EXPECT_THAT(button->GetLabel().utf8_string(), HasSubstr("&")) << button->GetName();
}

// A project file cut short inside its second glove (`head -c 80`): the window shows the glove it
// could read and says, as zervo-project does, that the file is damaged and where it is kept.
TEST_F(SetupWindow, gloves_damagedProjectFile_saidInTheStatusLine) {
  AddToProject("Right glove", 3, 0);
  AddToProject("Left glove", 4, 1);
  std::vector<std::uint8_t> cut = setup_test::FileBytes(Project::FileName());
  cut.resize(80);
  std::string error;
  ASSERT_TRUE(platform::ReplaceFileBytes(Project::FileName(), cut, &error)) << error;
  SetupFrame& frame = Open();
  EXPECT_EQ(frame.gloveList()->GetItemCount(), 1);
  // The status line wraps its text to the window's width.
  std::string status = frame.status()->GetLabel().utf8_string();
  std::replace(status.begin(), status.end(), '\n', ' ');
  EXPECT_THAT(status, HasSubstr("is damaged; only the 1 glove before the damage were read"));
  EXPECT_THAT(status, HasSubstr(Project::DamagedCopyName()));
}

// The window from the keyboard alone, as typed into the X server: the arrow keys choose a glove,
// Alt and the underlined letter open the check, Escape closes it and then the window.
TEST_F(SetupWindow, keyboard_arrowsChoose_mnemonicOpensCheck_escapeCloses) {
  AddToProject("Right glove", 3, 0);
  AddToProject("Left glove", 4, 1);
  SetupFrame& frame = Open();
  wxUIActionSimulator keys;
  // Without a window manager the keyboard goes to the window under the pointer.
  keys.MouseMove(frame.gloveList()->GetScreenRect().GetBottomRight() - wxPoint(10, 10));
  frame.gloveList()->SetFocus();
  RunFor(200);

  keys.Char(WXK_DOWN);
  ASSERT_TRUE(RunUntil([&] { return frame.Selected() != nullptr; }));
  keys.Char(WXK_DOWN);
  ASSERT_TRUE(RunUntil([&] { return frame.Selected() && frame.Selected()->id == 2; }));
  EXPECT_TRUE(frame.calibrateButton()->IsEnabled());

  ScriptedUser user;
  CheckDialog* dialog = nullptr;
  bool closed = false;
  user.ThenDialog("the check dialog", "checkDialog", dialog)
      .Then(
          "the check done", [&] { return dialog->done(); },
          [&] {
            keys.MouseMove(dialog->GetScreenRect().GetPosition() + wxPoint(30, 30));
            keys.Char(WXK_ESCAPE);
          })
      .Then(
          "the dialog gone", [&] { return !ScriptedUser::Dialog("checkDialog"); },
          [&] { closed = true; });
  user.Begin();
  keys.MouseMove(frame.gloveList()->GetScreenRect().GetBottomRight() - wxPoint(10, 10));
  keys.Char('h', wxMOD_ALT);
  ASSERT_TRUE(RunUntil([&] { return closed; }, 20000));
  EXPECT_TRUE(user.done());

  // Tab leaves the list for the buttons; Alt+G, the list's label's letter, brings it back.
  keyboard.Key(frame.gloveList(), WXK_TAB);
  ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() != frame.gloveList(); }, 2000));
  keyboard.Key(frame.gloveList(), 'g', wxMOD_ALT);
  EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == frame.gloveList(); }, 2000))
      << "the keyboard is on "
      << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("nothing"));

  bool destroyed = false;
  frame.Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    if (e.GetWindow() == &frame) destroyed = true;
    e.Skip();
  });
  keys.Char(WXK_ESCAPE);
  ASSERT_TRUE(RunUntil([&] { return destroyed; }));
  frame_ = nullptr;
}

// With one glove, Down, Up and Space each select it: the toolkit's list alone moves its current
// row, which already is the only one, and selects nothing.
TEST_F(SetupWindow, keyboard_oneGlove_downUpAndSpaceSelectIt) {
  AddToProject("Only glove", 3, 0);
  SetupFrame& frame = Open();
  for (const int key : {WXK_DOWN, WXK_UP, WXK_SPACE}) {
    SCOPED_TRACE(key);
    frame.SelectRow(-1);
    ASSERT_TRUE(RunUntil([&] { return frame.Selected() == nullptr; }));
    keyboard.Key(frame.gloveList(), key);
    EXPECT_TRUE(RunUntil([&] { return frame.Selected() != nullptr; }, 2000));
  }
}

// ---- the live view ---------------------------------------------------------------------------

// Raw readings over the default range 0 ... 1024 (100 % is 1024): what each step shows, by the
// rules' thresholds for a right hand (fingers 1 and 2 the left button: press above 40 %,
// release below 35 %; fingers 3 to 5 the right button: above 35 %, below 30 %).
TEST_F(SetupWindow, liveView_bendsPressAndReleaseAsTheRules_pointerLeftAlone) {
  AddToProject("Right glove", 3, 0);
  StreamingGlove glove(3);
  SetupFrame& frame = Open();
  SelectStreaming(0);
  EXPECT_EQ(frame.gloveList()->GetItemText(0, 4), "yes");
  const wxPoint pointer = wxGetMousePosition();

  struct Step {
    int finger;  // 0 ... 4
    int raw;
    bool left, right;
    const char* what;
  };
  const Step steps[] = {
      {0, 420, true, false, "finger 1 at 41 %: past the left press"},
      {0, 380, true, false, "37 %: between release and press, still held"},
      {0, 350, false, false, "34 %: below the left release"},
      {1, 415, true, false, "finger 2 at 40.5 % presses the same button"},
      {1, 0, false, false, "straightened"},
      {3, 370, false, true, "finger 4 at 36 %: past the right press"},
      {3, 320, false, true, "31 %: still held"},
      {3, 300, false, false, "29 %: below the right release"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    glove.fingers[step.finger] = step.raw;
    // The picture shows the reading once the ten-sample average has taken it in whole.
    ASSERT_TRUE(RunUntil(
        [&] { return std::lround(frame.picture()->snapshot().raw[step.finger]) == step.raw; }));
    const GloveSnapshot shot = frame.picture()->snapshot();
    EXPECT_NEAR(shot.flex[step.finger], step.raw * 100.0 / 1024, 0.01);
    EXPECT_EQ(shot.leftHeld, step.left);
    EXPECT_EQ(shot.rightHeld, step.right);
    EXPECT_THAT(frame.picture()->GetLabel().utf8_string(),
                HasSubstr(std::string("left button ") + (step.left ? "held" : "released")));
  }

  // Tilt: 40 degrees on the first axis is a step of 4 to the left; the pointer stays put.
  glove.tiltX = 400;
  ASSERT_TRUE(RunUntil([&] { return frame.picture()->snapshot().dx == -4; }));
  EXPECT_EQ(frame.picture()->snapshot().dy, 0);
  RunFor(300);
  EXPECT_EQ(wxGetMousePosition(), pointer) << "the view never moves the pointer";
}

// The picture is drawn at most at the screen's pace, however fast packets come and the hand
// moves.
TEST_F(SetupWindow, liveView_redrawsAtMostThirtyTimesASecond) {
  AddToProject("Right glove", 3, 0);
  StreamingGlove glove(3);
  SetupFrame& frame = Open();
  SelectStreaming(0);
  const int paints = frame.picture()->paints();
  const std::uint64_t sent = glove.sent();
  std::atomic<bool> still{false};
  std::thread tilting([&] {
    for (int tenth = 0; !still; tenth = (tenth + 3) % 300) {
      glove.tiltX = tenth;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // Against the time that really passed: on a loaded machine the loop runs longer than asked.
  const auto start = std::chrono::steady_clock::now();
  RunFor(2000);
  still = true;
  tilting.join();
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  const int drawn = frame.picture()->paints() - paints;
  EXPECT_GE(glove.sent() - sent, 150u);
  // At most one redraw for each 33 ms tick of its timer, and one for the first.
  EXPECT_LE(drawn, ms / 33 + 1) << "in " << ms << " ms";
  EXPECT_GE(drawn, 10) << "it does redraw";
  std::printf("live view: %d redraws for %llu packets in %lld ms\n", drawn,
              static_cast<unsigned long long>(glove.sent() - sent), ms);
}

// A glove held still keeps sending the same readings: the picture shows nothing new, so it is
// not drawn again; a bent finger is drawn at once.
TEST_F(SetupWindow, liveView_stillGlove_drawsNothingNew_untilTheHandMoves) {
  AddToProject("Right glove", 3, 0);
  StreamingGlove glove(3);
  SetupFrame& frame = Open();
  SelectStreaming(0);
  RunFor(300);  // the averaging window fills with the still hand
  const int paints = frame.picture()->paints();
  const std::uint64_t sent = glove.sent();
  RunFor(1000);
  EXPECT_GE(glove.sent() - sent, 50u);
  EXPECT_EQ(frame.picture()->paints(), paints) << "nothing changed";
  glove.fingers[1] = 600;
  EXPECT_TRUE(RunUntil([&] { return frame.picture()->GetLabel().Contains("finger 2: raw 600"); }));
  EXPECT_GT(frame.picture()->paints(), paints);
}

// ---- failures --------------------------------------------------------------------------------

// A port that does not open, and a glove that sends nothing: one sentence each with the fix, in
// the window's status line, and the window goes on answering.
TEST_F(SetupWindow, failures_portThatDoesNotOpen_andSilentGlove_oneSentenceEach) {
  AddToProject("Unplugged", 4, 0);
  AddToProject("Switched off", 5, 0);
  AddToProject("Good", 3, 0);
  fs::create_directories(home.configFolder() + "/ports");
  fs::create_symlink(temp.File("gone"), Link(4));
  std::string error;
  auto silent = sim::SimGlove::OpenPty(error);  // answers nothing
  ASSERT_TRUE(silent && silent->LinkAs(5, error)) << error;
  StreamingGlove good(3);
  SetupFrame& frame = Open();

  struct Case {
    long row;
    const char* shown;
    const char* answers;
    int waitMs;
  };
  const Case cases[] = {
      {0, "COM4 did not open (", "port does not open", 3000},
      {1, "The glove on COM5 sent nothing for 4 seconds: switch it on", "no answer", 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    frame.SelectRow(c.row);
    ASSERT_TRUE(RunUntil([&] { return Status(frame).find(c.shown) == 0; }, c.waitMs))
        << Status(frame);
    const std::string text = Status(frame);
    EXPECT_EQ(text.back(), '.') << text;
    EXPECT_THAT(text, HasSubstr("select the glove again"));
    EXPECT_EQ(frame.gloveList()->GetItemText(c.row, 4), c.answers);
  }
  // Still usable: the good glove streams into the picture.
  SelectStreaming(2);
  EXPECT_THAT(Status(frame), HasSubstr("COM3 is open"));
}

// ---- add -------------------------------------------------------------------------------------

// The glove is picked from the device list (the simulated glove that a port link points at, as
// detect finds it), labelled and given the left hand; the file and the link come out as
// zervo-project add makes them for the same answers in a home of its own.
TEST_F(SetupWindow, add_fromTheDeviceList_sameFileAndLinkAsZervoProjectAdd) {
  AddToProject("Older glove", 1, 0);
  const std::string before = ReadText(Project::FileName());
  StreamingGlove glove(3);
  SetupFrame& frame = Open();

  AddThroughDialog(frame, 3, "Desk glove", 1, [&](AddDialog& dialog, long& row) {
    long found = -1;
    for (std::size_t i = 0; i < dialog.devices().size(); ++i)
      if (dialog.devices()[i].real == glove.device()) found = static_cast<long>(i);
    ASSERT_GE(found, 0) << "the linked glove is listed";
    EXPECT_EQ(dialog.deviceList()->GetItemText(found, 2), "a glove answered");
    row = found;
    // The hand's choice is named once, by its label beside it.
    int hands = 0;
    for (wxWindow* child : dialog.GetChildren())
      if (wxStripMenuCodes(child->GetLabel()).Contains("Hand")) ++hands;
    EXPECT_EQ(hands, 1);
  });
  const std::vector<std::uint8_t> windowBytes = FileBytes(Project::FileName());
  const fs::path windowLink = fs::read_symlink(Link(3));

  // The list shows the new glove, selected.
  ASSERT_EQ(frame.gloveList()->GetItemCount(), 2);
  EXPECT_EQ(frame.gloveList()->GetItemText(1, 0), "Desk glove");
  EXPECT_EQ(frame.gloveList()->GetItemText(1, 1), "Left");
  ASSERT_NE(frame.Selected(), nullptr);
  EXPECT_EQ(frame.Selected()->id, 2);

  // zervo-project add with the same answers, from the same file, in another home.
  testing_support::TempDir other;
  testing_support::IsolatedHome otherHome(other.path());
  fs::create_directories(platform::ConfigFolder());
  std::ofstream(Project::FileName(), std::ios::binary) << before;
  ASSERT_EQ(RunProgram({ZERVO_PROJECT_BINARY, "add", "Desk glove", "--port", "3", "--hand", "left",
                        "--device", glove.device()},
                       other.File("add.txt")),
            0)
      << ReadText(other.File("add.txt"));
  EXPECT_EQ(windowBytes, FileBytes(Project::FileName()));
  EXPECT_EQ(windowLink, fs::read_symlink(otherHome.configFolder() + "/ports/COM3"));
  EXPECT_EQ(windowLink, fs::path(glove.device()));
}

// ---- calibrate -------------------------------------------------------------------------------

// A recording of a hand that opens and closes for three seconds, then rests half bent: fingers
// 1 to 4 between known readings, finger 5 still.
std::string WriteSweepRecording(const std::string& path) {
  recording::Writer writer;
  std::string error;
  if (!writer.Open(path, error)) return error;
  const int low[] = {300, 100, 200, 50, 500}, high[] = {800, 600, 900, 450, 510};
  for (int i = 0; i < 700; ++i) {
    const double t = i / 100.0;
    // A triangle, one per second, for the first three seconds; then the middle.
    // A trapezoid, one per second, for the first three seconds (the ends held a while, so
    // that the ten-sample average reaches them); then the middle.
    const double triangle = std::fabs(std::fmod(t, 1.0) * 2 - 1);
    const double phase = t < 3 ? std::min(1.0, std::max(0.0, 1.5 * triangle - 0.25)) : 0.5;
    sim::RawSample sample;
    for (int f = 0; f < 5; ++f) sample.fingers[f] = low[f] + (high[f] - low[f]) * phase;
    const std::vector<std::uint8_t> bytes = sim::PacketBytes(sample);
    writer.Add(0.05 + t, bytes.data(), bytes.size());
  }
  return writer.Close(error) ? "" : error;
}

class SetupCalibrate : public SetupWindow {
 protected:
  void SetUp() override {
    AddToProject("Swept", 3, 1);
    AddToProject("Other", 8, 0);
    ASSERT_EQ(WriteSweepRecording(recordingPath), "");
  }
  // zervo-sim playing the recording at each "ssss", as COM3.
  std::unique_ptr<testing_support::ChildProcess> Replay() {
    auto sim = std::make_unique<testing_support::ChildProcess>(
        std::vector<std::string>{ZERVO_SIM_PATH, "--link", "3", "--replay", recordingPath});
    EXPECT_THAT(sim->ReadLine(), HasSubstr("/dev/pts/"));
    return sim;
  }
  std::string recordingPath = temp.File("sweep.txt");
};

TEST_F(SetupCalibrate, sweepThenSave_theRangesOfZervoProjectCalibrate) {
  const std::string before = ReadText(Project::FileName());
  std::vector<std::int32_t> windowMin, windowMax;
  {
    auto sim = Replay();
    SetupFrame& frame = Open();
    // The sweep and some rest.
    CalibrateFirstGlove(frame, 400, [](CalibrateDialog& dialog) {
      EXPECT_EQ(dialog.rangeList()->GetItemText(0, 1), "0-1024");
      EXPECT_THAT(dialog.rangeList()->GetItemText(4, 3).utf8_string(), HasSubstr("fewer than 50"));
      EXPECT_EQ(dialog.rangeList()->GetItemText(4, 2), "0-1024") << "kept";
      Press(dialog.saveButton());
    });
    EXPECT_THAT(Status(frame), HasSubstr("Saved the new finger ranges"));
    NoMessages messages;
    Project saved(messages);
    saved.Load();
    ASSERT_EQ(saved.gloves.size(), 2u);
    windowMin.assign(saved.gloves[0].fmin, saved.gloves[0].fmin + 5);
    windowMax.assign(saved.gloves[0].fmax, saved.gloves[0].fmax + 5);
    EXPECT_EQ(saved.gloves[1].fmax[0], 1024) << "the other glove is left as it was";
    CloseFrame();
  }
  // zervo-project calibrate on the same file and the same recording.
  std::ofstream(Project::FileName(), std::ios::binary | std::ios::trunc) << before;
  auto sim = Replay();
  ASSERT_EQ(
      RunProgram({ZERVO_PROJECT_BINARY, "calibrate", "1", "--seconds", "5"}, temp.File("cal.txt")),
      0)
      << ReadText(temp.File("cal.txt"));
  NoMessages messages;
  Project tool(messages);
  tool.Load();
  ASSERT_EQ(tool.gloves.size(), 2u);
  EXPECT_EQ(windowMin, std::vector<std::int32_t>(tool.gloves[0].fmin, tool.gloves[0].fmin + 5));
  EXPECT_EQ(windowMax, std::vector<std::int32_t>(tool.gloves[0].fmax, tool.gloves[0].fmax + 5));
  EXPECT_NEAR(windowMin[0], 300, 3);
  EXPECT_NEAR(windowMax[0], 800, 3);
}

// Cancel after the sweep, Escape, and closing the dialog: the file stays byte for byte.
TEST_F(SetupCalibrate, cancelEscapeOrClose_leaveTheFileByteForByte) {
  const std::string before = ReadText(Project::FileName());
  auto sim = Replay();
  SetupFrame& frame = Open();
  const std::vector<std::function<void(CalibrateDialog&)>> ends = {
      [](CalibrateDialog& d) { Press(dynamic_cast<wxButton*>(d.FindWindow(wxID_CANCEL))); },
      [](CalibrateDialog& d) {
        wxCommandEvent escape(wxEVT_BUTTON, d.GetEscapeId());
        d.ProcessWindowEvent(escape);
      },
      [](CalibrateDialog& d) { d.Close(); },
  };
  for (std::size_t i = 0; i < ends.size(); ++i) {
    SCOPED_TRACE("way out " + std::to_string(i));
    frame.SelectRow(0);
    ScriptedUser user;
    CalibrateDialog* dialog = nullptr;
    user.ThenDialog("the calibrate dialog", "calibrateDialog", dialog)
        .Then(
            "some sweeping", [&] { return dialog->picture()->snapshot().packets >= 100; },
            [&] {
              if (i == 0) Press(dialog->finishButton());
            })
        .Then(
            "ready to end", [&] { return i != 0 || dialog->saveButton()->IsEnabled(); },
            [&] { ends[i](*dialog); });
    user.Begin();
    Press(frame.calibrateButton());
    EXPECT_TRUE(user.done());
    EXPECT_EQ(ReadText(Project::FileName()), before);
    EXPECT_THAT(Status(frame), HasSubstr("were not changed"));
  }
}

// A project file that cannot be saved over when Save comes (here it became unreadable meanwhile):
// the dialog says so in one sentence and stays open, and Cancel still ends it.
TEST_F(SetupCalibrate, saveThatCannotGoThrough_saidInTheDialog_whichStaysUsable) {
  const std::string before = ReadText(Project::FileName());
  auto sim = Replay();
  SetupFrame& frame = Open();
  frame.SelectRow(0);
  ScriptedUser user;
  CalibrateDialog* dialog = nullptr;
  std::string shown;
  user.ThenDialog("the calibrate dialog", "calibrateDialog", dialog)
      .Then(
          "some sweeping", [&] { return dialog->picture()->snapshot().packets >= 100; },
          [&] { Press(dialog->finishButton()); })
      .Then(
          "the ranges shown", [&] { return dialog->saveButton()->IsEnabled(); },
          [&] {
            fs::remove(Project::FileName());
            fs::create_directory(Project::FileName());
            Press(dialog->saveButton());
            shown = dialog->status()->GetLabel().utf8_string();
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            EXPECT_TRUE(dialog->IsModal()) << "still open";
            EXPECT_FALSE(dialog->saved());
            Press(dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL)));
          });
  user.Begin();
  Press(frame.calibrateButton());
  EXPECT_TRUE(user.done());
  EXPECT_THAT(shown, HasSubstr("not saved over"));
  EXPECT_EQ(shown.back(), '.');
  EXPECT_TRUE(fs::is_directory(Project::FileName())) << "nothing was written over it";
}

// ---- check -----------------------------------------------------------------------------------

TEST_F(SetupWindow, check_danglingLink_showsTheFailingLineWithItsFix_andCopiesIt) {
  AddToProject("dangling", 4, 0);
  AddToProject("\x1b[2J", 5, 0);  // a label that would clear a terminal
  fs::create_directories(home.configFolder() + "/ports");
  fs::create_symlink(temp.File("unplugged"), Link(4));
  fs::create_symlink("/dev/null", Link(5));
  SetupFrame& frame = Open();
  ScriptedUser user;
  CheckDialog* dialog = nullptr;
  std::string copied;
  user.ThenDialog("the check dialog", "checkDialog", dialog)
      .Then(
          "the check done", [&] { return dialog->done(); },
          [&] {
            wxListCtrl* lines = dialog->lineList();
            long failing = -1;
            for (long r = 0; r < lines->GetItemCount(); ++r)
              if (lines->GetItemText(r, 1).utf8_string().find("glove 1 \"dangling\"") == 0)
                failing = r;
            ASSERT_GE(failing, 0);
            // A label's control characters as the window writes them, not as boxes.
            bool escapedLabel = false;
            for (long r = 0; r < lines->GetItemCount(); ++r) {
              const wxString what = lines->GetItemText(r, 1);
              escapedLabel |= what.StartsWith("glove 2 \"\\x1B[2J\"");
              for (wxUniChar c : what + lines->GetItemText(r, 2))
                EXPECT_GE(c.GetValue(), 0x20u) << "line " << r << ": " << what.utf8_string();
            }
            EXPECT_TRUE(escapedLabel);
            EXPECT_EQ(lines->GetItemText(failing, 0), "FAIL");
            EXPECT_THAT(lines->GetItemText(failing, 1).utf8_string(),
                        HasSubstr("no such device (the link points at nothing)"));
            EXPECT_FALSE(lines->GetItemText(failing, 2).empty()) << "with its fix";
            // The list's columns cut a long line; the line chosen shows whole below them.
            lines->SetItemState(failing, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            RunFor(100);
            wxString detail = dialog->detail()->GetLabel();
            detail.Replace("\n", " ");
            const setup::CheckLine& line = dialog->lines()[static_cast<std::size_t>(failing)];
            EXPECT_THAT(detail.utf8_string(), HasSubstr(line.text));
            EXPECT_THAT(detail.utf8_string(), HasSubstr(line.fix));
            EXPECT_LE(dialog->detail()->GetSize().x, dialog->GetClientSize().x);
            copied = dialog->Text();
            Press(dynamic_cast<wxButton*>(dialog->FindWindow(wxID_COPY)));
            Press(dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CLOSE)));
          });
  user.Begin();
  Press(frame.checkButton());
  EXPECT_TRUE(user.done());
  // The copy reads as zervo-project check prints it.
  ASSERT_EQ(RunProgram({ZERVO_PROJECT_BINARY, "check"}, temp.File("check.txt")), 1);
  const std::string printed = ReadText(temp.File("check.txt"));
  const std::string line = "FAIL  glove 1 \"dangling\": COM4 -> " + Link(4);
  EXPECT_THAT(copied, HasSubstr(line));
  EXPECT_THAT(printed, HasSubstr(line));
  const auto fixOf = [&](const std::string& text) {
    const std::size_t at = text.find(line);
    const std::size_t fix = text.find("      fix: ", at);
    return text.substr(fix, text.find('\n', fix) - fix);
  };
  EXPECT_EQ(fixOf(copied), fixOf(printed));
}

}  // namespace
