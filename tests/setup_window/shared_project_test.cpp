// The set-up window and zervo-project on one project file, as a user runs them in one
// afternoon: the window's Remove and Add, from the keyboard, keep what zervo-project wrote
// meanwhile, byte for byte, the window shows another program's change on its own, and writers
// at once lose nothing.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glove/project.h"
#include "tests/e2e/program.h"
#include "tests/setup_window/setup_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"

namespace {

using setup_test::FileBytes;
using setup_test::NoMessages;
using setup_test::RunFor;
using setup_test::RunUntil;
using setup_test::ScriptedUser;
using setup_test::Status;
using testing::HasSubstr;

// Starts zervo-project with `args`, its output into `out`; returns its pid.
pid_t StartZervoProject(const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (fd < 0 || in < 0 || dup2(in, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(ZERVO_PROJECT_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int ZervoProject(const std::vector<std::string>& args, const std::string& out) {
  return testing_support::AwaitExit(StartZervoProject(args, out), 30000);
}

// The bytes of one glove's entry as the store writes it.
std::vector<std::uint8_t> EntryBytes(const DataGlove& glove) {
  DataGloves one;
  one.Add(std::make_unique<DataGlove>(glove));
  std::vector<std::uint8_t> bytes = Project::Serialize(one);
  return std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end());
}

bool Contains(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& part) {
  return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

// The toolkit's question box is the desktop's own dialog, not a window of the toolkit's: it is
// found on the display by its title, as a user sees it.
// Asked at most every 250 ms, the answer kept in between: the scripted user asks every 20 ms,
// and a program started that often from the window's own loop starves it of its events on a
// loaded machine (the keys typed then wait for seconds).
bool ShownBox(const char* title, wxRect& where) {
  using Clock = std::chrono::steady_clock;
  static std::string askedTitle;
  static Clock::time_point asked;
  static wxRect found;
  if (askedTitle == title && Clock::now() - asked < std::chrono::milliseconds(250)) {
    where = found;
    return found.x >= 0 && found.width > 0;
  }
  askedTitle = title;
  std::istringstream out(e2e::Capture(std::string("xdotool search --onlyvisible --name '^") +
                                      title + "$' getwindowgeometry --shell 2>/dev/null"));
  int x = -1, y = -1, width = 0, height = 0;
  for (std::string line; std::getline(out, line);) {
    std::sscanf(line.c_str(), "X=%d", &x);
    std::sscanf(line.c_str(), "Y=%d", &y);
    std::sscanf(line.c_str(), "WIDTH=%d", &width);
    std::sscanf(line.c_str(), "HEIGHT=%d", &height);
  }
  where = wxRect(x, y, width, height);
  found = where;
  asked = Clock::now();
  return x >= 0 && width > 0;
}

Project LoadedProject() {
  static NoMessages messages;
  Project project(messages);
  project.Load();
  return project;
}

class SharedProject : public setup_test::SetupFrameTest {
 protected:
  ~SharedProject() override { CloseFrame(); }

  // Remove with Alt+R, the question answered with Alt+Y in its box.
  void RemoveWithKeyboard(SetupFrame& frame) {
    ScriptedUser user;
    wxRect box;
    bool answered = false;
    user.Then(
            "the question box", [&] { return ShownBox("Remove glove", box); },
            [&] {
              keyboard.keys().MouseMove(box.GetPosition() + wxPoint(box.width / 2, 10));
              RunFor(100);
              keyboard.keys().Char('y', wxMOD_ALT);
            })
        .Then(
            "the box gone", [&] { return !ShownBox("Remove glove", box); },
            [&] { answered = true; });
    user.Begin();
    keyboard.Key(frame.gloveList(), 'r', wxMOD_ALT);
    ASSERT_TRUE(RunUntil([&] { return answered; }, 20000));
    EXPECT_TRUE(user.done());
  }

  // Add with Alt+A: once the ports are probed (and `probed` has run), the device of `real`
  // chosen with the arrow keys, the label typed after Alt+L, and Alt+A on the dialog's own Add.
  void AddWithKeyboard(
      SetupFrame& frame, const std::string& real, int port, const std::string& label,
      const std::function<void()>& probed = [] {}) {
    ScriptedUser user;
    AddDialog* dialog = nullptr;
    const auto rowOfDevice = [&] {
      for (std::size_t i = 0; i < dialog->devices().size(); ++i)
        if (dialog->devices()[i].real == real) return static_cast<long>(i);
      return -1L;
    };
    long pressedFrom = -1;  // the row a Down was last pressed on
    const auto selectedRow = [&] {
      return dialog->deviceList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    };
    user.ThenDialog("the add dialog", "addDialog", dialog)
        .Then(
            "the ports probed", [&] { return !dialog->searching() && rowOfDevice() >= 0; },
            [&] {
              probed();
              keyboard.Key(dialog, 'd', wxMOD_ALT);
              EXPECT_TRUE(
                  RunUntil([&] { return wxWindow::FindFocus() == dialog->deviceList(); }, 2000))
                  << "Alt+D leaves the keyboard on "
                  << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName()
                                            : wxString("nothing"));
              keyboard.Key(dialog, WXK_HOME);
            })
        .Then(
            "the glove's device chosen",
            [&] {
              const long row = selectedRow();
              if (row == rowOfDevice()) return true;
              if (row >= 0 && row != pressedFrom) {
                pressedFrom = row;
                keyboard.Key(dialog, WXK_DOWN);
              }
              return false;
            },
            [&] {})
        .Then(
            "the port filled in", [&] { return dialog->portNumber()->GetValue() == port; },
            [&] {
              keyboard.Key(dialog, 'l', wxMOD_ALT);
              RunFor(100);
              keyboard.Text(label.c_str());
            })
        .Then(
            "the label typed", [&] { return dialog->labelText()->GetValue() == label; },
            [&] { keyboard.Key(dialog, 'a', wxMOD_ALT); });
    user.Begin();
    keyboard.Key(frame.gloveList(), 'a', wxMOD_ALT);
    ASSERT_TRUE(RunUntil([&] { return user.done() && !ScriptedUser::Dialog("addDialog"); }, 30000))
        << Status(frame);
  }

  testing_support::IsolatedHome home{temp.path()};
};

// Remove while the glove streams into the live view: the view stops drawing it.
TEST_F(SharedProject, remove_theGloveInTheLiveView_leavesNoPictureOfIt) {
  setup_test::LinkedGlove glove(1, [](double) {
    sim::RawSample sample;
    sample.fingers = {600, 600, 600, 600, 600};
    return sample;
  });
  AddToProject("Glove A", 1, 0);
  SetupFrame& frame = Open();
  ChooseWithArrows(frame, 1);
  ASSERT_TRUE(RunUntil([&] { return frame.picture()->snapshot().packets > 10; })) << Status(frame);
  RemoveWithKeyboard(frame);
  ASSERT_EQ(frame.gloveList()->GetItemCount(), 0);
  RunFor(300);
  EXPECT_FALSE(frame.picture()->snapshot().live);
  EXPECT_EQ(frame.picture()->snapshot().packets, 0u);
  EXPECT_EQ(frame.picture()->snapshot().raw[0], 0) << frame.picture()->GetLabel();
}

TEST_F(SharedProject, removeAndAdd_keepGloveAddedMeanwhileByZervoProject_byteForByte) {
  // Glove A's port reaches a glove of the case's own: without its link, COM1 would be whatever
  // the machine has as /dev/ttyS0, which the live view would then open when A is chosen.
  setup_test::LinkedGlove gloveA(1, [](double) { return sim::RawSample(); });
  AddToProject("Glove A", 1, 0);
  SetupFrame& frame = Open();
  ASSERT_EQ(frame.gloveList()->GetItemCount(), 1);

  // zervo-project adds B while the window is open.
  ASSERT_EQ(ZervoProject({"add", "Glove B", "--port", "2", "--hand", "left"}, temp.File("b.txt")),
            0)
      << setup_test::ReadText(temp.File("b.txt"));
  const Project withB = LoadedProject();
  ASSERT_EQ(withB.gloves.size(), 2u);
  const std::vector<std::uint8_t> entryB = EntryBytes(withB.gloves[1]);

  // The window sees the change by itself and says so.
  ASSERT_TRUE(RunUntil([&] { return frame.gloveList()->GetItemCount() == 2; }, 4000));
  EXPECT_THAT(Status(frame), HasSubstr("changed by another program"));

  // The user chooses A; zervo-project adds C; the window removes A, whether it has looked at
  // the file again or not.
  ChooseWithArrows(frame, 1);
  ASSERT_EQ(ZervoProject({"add", "Glove C", "--port", "4", "--hand", "right"}, temp.File("c.txt")),
            0);
  const std::vector<std::uint8_t> entryC = EntryBytes(LoadedProject().gloves[2]);
  RemoveWithKeyboard(frame);
  EXPECT_THAT(Status(frame), HasSubstr("Removed glove 1."));

  const Project afterRemove = LoadedProject();
  ASSERT_EQ(afterRemove.gloves.size(), 2u) << "a glove added meanwhile was lost";
  EXPECT_EQ(afterRemove.gloves[0].label, "Glove B");
  EXPECT_EQ(afterRemove.gloves[1].label, "Glove C");
  EXPECT_TRUE(Contains(FileBytes(Project::FileName()), entryB));
  EXPECT_TRUE(Contains(FileBytes(Project::FileName()), entryC));
  EXPECT_EQ(frame.gloveList()->GetItemCount(), 2);

  // zervo-project adds D (id 4); the window's Add then takes id 5 and keeps D.
  setup_test::LinkedGlove glove(3, [](double) { return sim::RawSample(); });
  ASSERT_EQ(ZervoProject({"add", "Glove D", "--port", "5", "--hand", "right"}, temp.File("d.txt")),
            0);
  const std::vector<std::uint8_t> entryD = EntryBytes(LoadedProject().gloves[2]);
  AddWithKeyboard(frame, glove.device(), 3, "Window glove");
  const Project afterAdd = LoadedProject();
  ASSERT_EQ(afterAdd.gloves.size(), 4u);
  EXPECT_EQ(afterAdd.gloves[2].label, "Glove D");
  EXPECT_EQ(afterAdd.gloves[3].label, "Window glove");
  EXPECT_EQ(afterAdd.gloves[3].id, 5) << "the window's glove took an id that was taken";
  const std::vector<std::uint8_t> file = FileBytes(Project::FileName());
  EXPECT_TRUE(Contains(file, entryB) && Contains(file, entryC) && Contains(file, entryD));
}

// Add on a device that a registered glove reaches already: the dialog proposes the next free
// port, not the glove's, and asks before a second glove there; No adds nothing, Yes adds it.
// The question is answered from the keyboard, as the other questions of the window.
TEST_F(SharedProject, add_onADeviceRegisteredAlready_proposesAFreePort_andAsksFirst) {
  AddToProject("Glove A", 3, 0);
  setup_test::LinkedGlove glove(3, [](double) { return sim::RawSample(); });
  SetupFrame& frame = Open();
  ScriptedUser user;
  AddDialog* dialog = nullptr;
  wxRect box;
  const auto rowOfDevice = [&] {
    for (std::size_t i = 0; i < dialog->devices().size(); ++i)
      if (dialog->devices()[i].real == glove.device()) return static_cast<long>(i);
    return -1L;
  };
  const auto answer = [&](char key) {
    keyboard.keys().MouseMove(box.GetPosition() + wxPoint(box.width / 2, 10));
    RunFor(100);
    keyboard.keys().Char(key, wxMOD_ALT);
  };
  std::size_t glovesAfterNo = 0;
  std::string saidAfterNo;
  user.ThenDialog("the add dialog", "addDialog", dialog)
      .Then(
          "the ports probed", [&] { return !dialog->searching() && rowOfDevice() >= 0; },
          [&] {
            dialog->deviceList()->SetItemState(rowOfDevice(), wxLIST_STATE_SELECTED,
                                               wxLIST_STATE_SELECTED);
          })
      .Then(
          "a free port proposed", [&] { return dialog->portNumber()->GetValue() == 1; },
          [&] {
            dialog->labelText()->ChangeValue("Second");
            keyboard.Key(dialog, 'a', wxMOD_ALT);
          })
      .Then(
          "the question box", [&] { return ShownBox("Add glove", box); }, [&] { answer('n'); })
      .Then(
          "the box gone", [&] { return !ShownBox("Add glove", box); },
          [&] {
            glovesAfterNo = LoadedProject().gloves.size();
            saidAfterNo = Status(dialog->status());
            keyboard.Key(dialog, 'a', wxMOD_ALT);
          })
      .Then(
          "the question again", [&] { return ShownBox("Add glove", box); }, [&] { answer('y'); });
  user.Begin();
  keyboard.Key(frame.gloveList(), 'a', wxMOD_ALT);
  ASSERT_TRUE(RunUntil([&] { return user.done() && !ScriptedUser::Dialog("addDialog"); }, 30000))
      << Status(frame);
  EXPECT_EQ(glovesAfterNo, 1u) << "No added a glove";
  EXPECT_THAT(saidAfterNo, HasSubstr("Nothing added"));
  const Project after = LoadedProject();
  ASSERT_EQ(after.gloves.size(), 2u);
  EXPECT_EQ(after.gloves[1].label, "Second");
  EXPECT_EQ(after.gloves[1].comport, 1);
}

// Glove 1 is calibrated in the window; meanwhile zervo-project removes it and adds a newcomer,
// which gets id 1 again. Save refuses in one sentence, and the file stays as zervo-project left it.
TEST_F(SharedProject, calibrationOfAGloveReplacedMeanwhile_saveRefused_fileUnchanged) {
  AddToProject("Swept glove", 3, 0);
  setup_test::LinkedGlove glove(3, [](double t) {
    sim::RawSample sample;
    for (int& finger : sample.fingers) finger = static_cast<int>(512 + 400 * std::sin(t * 6));
    return sample;
  });
  SetupFrame& frame = Open();
  ChooseWithArrows(frame, 1);
  ScriptedUser user;
  CalibrateDialog* dialog = nullptr;
  std::vector<std::uint8_t> replaced;
  std::string said;
  user.ThenDialog("the calibrate dialog", "calibrateDialog", dialog)
      .Then(
          "some sweeping", [&] { return dialog->picture()->snapshot().packets >= 100; },
          [&] {
            EXPECT_EQ(ZervoProject({"remove", "1"}, temp.File("remove.txt")), 0);
            EXPECT_EQ(ZervoProject({"add", "Newcomer", "--port", "3", "--hand", "left"},
                                   temp.File("add.txt")),
                      0);
            replaced = FileBytes(Project::FileName());
            EXPECT_EQ(LoadedProject().gloves[0].id, 1) << "the store's rule gives the id again";
            keyboard.Key(dialog, 'i', wxMOD_ALT);
          })
      .Then(
          "the ranges shown", [&] { return dialog->saveButton()->IsEnabled(); },
          [&] {
            said = Status(dialog->status());
            keyboard.Key(dialog, 's', wxMOD_ALT);
          })
      .Then(
          "Save answered", [&] { return Status(dialog->status()) != said; },
          [&] {
            said = Status(dialog->status());
            EXPECT_FALSE(dialog->saved());
            keyboard.Key(dialog, WXK_ESCAPE);
          });
  user.Begin();
  keyboard.Key(frame.gloveList(), 'c', wxMOD_ALT);
  ASSERT_TRUE(
      RunUntil([&] { return user.done() && !ScriptedUser::Dialog("calibrateDialog"); }, 30000));
  EXPECT_THAT(said, HasSubstr("Glove 1 was replaced meanwhile by another glove"));
  EXPECT_EQ(FileBytes(Project::FileName()), replaced) << "the newcomer got the swept ranges";
}

TEST_F(SharedProject, manyZervoProjectAddsDuringTheWindowsAdd_everyGloveIsInTheFile) {
  AddToProject("First", 1, 0);
  setup_test::LinkedGlove glove(3, [](double) { return sim::RawSample(); });
  SetupFrame& frame = Open();
  constexpr int kTools = 12;
  std::vector<pid_t> tools;
  // The tools start as the user picks the device, and write while the window saves.
  AddWithKeyboard(frame, glove.device(), 3, "Window glove", [&] {
    for (int i = 0; i < kTools; ++i)
      tools.push_back(
          StartZervoProject({"add", "Tool " + std::to_string(i), "--port", "7", "--hand", "left"},
                            temp.File("tool" + std::to_string(i) + ".txt")));
  });
  std::vector<int> status;
  for (pid_t tool : tools) status.push_back(testing_support::AwaitExit(tool, 30000));

  const Project after = LoadedProject();
  std::set<std::string> labels;
  std::set<std::int32_t> ids;
  for (std::size_t i = 0; i < after.gloves.size(); ++i) {
    labels.insert(after.gloves[i].label);
    ids.insert(after.gloves[i].id);
  }
  EXPECT_EQ(labels.count("Window glove"), 1u);
  EXPECT_EQ(labels.count("First"), 1u);
  // Every add that said it was done is in the file. On a loaded machine a tool may wait out
  // the lock's time while the others hold it in turn: it must say so, and add nothing.
  std::size_t added = 0;
  for (int i = 0; i < kTools; ++i) {
    SCOPED_TRACE("tool " + std::to_string(i));
    const std::string said = setup_test::ReadText(temp.File("tool" + std::to_string(i) + ".txt"));
    const std::size_t in = labels.count("Tool " + std::to_string(i));
    if (status[static_cast<std::size_t>(i)] == 0) {
      EXPECT_EQ(in, 1u) << said;
      ++added;
    } else {
      EXPECT_EQ(status[static_cast<std::size_t>(i)], 1) << said;
      EXPECT_THAT(said, HasSubstr("stayed locked by another program"));
      EXPECT_EQ(in, 0u) << said;
    }
  }
  EXPECT_GE(added, static_cast<std::size_t>(kTools / 2)) << "most adds get their turn";
  EXPECT_EQ(after.gloves.size(), added + 2);
  EXPECT_EQ(ids.size(), after.gloves.size()) << "two gloves share an id";
}

}  // namespace
