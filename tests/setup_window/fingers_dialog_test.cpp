// The set-up window's Fingers dialog in-process on a virtual X server, driven from the keyboard
// as typed into the X server: the fingers and the scrolling chosen, then Save writes what was
// changed into the glove's group of feel.ini and leaves the project file byte for byte; Cancel
// changes neither file; a scroll speed out of range is refused with its range and nothing is
// written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "pointer/feel_store.h"
#include "pointer/finger_store.h"
#include "tests/setup_window/setup_fixture.h"
#include "tests/support/scoped_env.h"
#include "tools/trevani-setup/fingers_dialog.h"
#include "tools/trevani-setup/setup_frame.h"

namespace {

namespace fs = std::filesystem;
using setup_test::FileBytes;
using setup_test::RunFor;
using setup_test::RunUntil;
using setup_test::ScriptedUser;
using testing::HasSubstr;

class FingersDialogTest : public setup_test::SetupFrameTest {
 protected:
  ~FingersDialogTest() override { CloseFrame(); }

  void SetUp() override {
    AddToProject("Right glove", 3, 0);
    AddToProject("Left glove", 4, 1);
    projectBytes = FileBytes(Project::FileName());
  }

  void Key(wxWindow* on, int key, int modifiers = wxMOD_NONE) { keyboard.Key(on, key, modifiers); }
  // Glove `id` chosen with the keyboard, its dialog opened with Alt+F; the user's steps follow
  // on `user`, which waits for the dialog first.
  void OpenDialogFor(ScriptedUser& user, std::int32_t id = 1) {
    SetupFrame& frame = Open();
    keyboard.Over(frame.gloveList());
    frame.gloveList()->SetFocus();
    RunFor(200);
    ChooseWithArrows(frame, id);
    ASSERT_TRUE(frame.fingersButton()->IsEnabled());
    user.Begin();
    Key(frame.gloveList(), 'f', wxMOD_ALT);
  }
  // The dialog, and `act` once it is on the screen.
  static ScriptedUser& OnceShown(ScriptedUser& user, FingersDialog*& dialog,
                                 std::function<void()> act) {
    return user.ThenDialog("the fingers dialog", "fingersDialog", dialog)
        .Then(
            "the dialog shown", [&dialog] { return dialog->IsShownOnScreen(); }, std::move(act));
  }
  bool DoneAndClosed(ScriptedUser& user, int timeoutMs = 20000) {
    return RunUntil([&] { return user.done() && !ScriptedUser::Dialog("fingersDialog"); },
                    timeoutMs);
  }
  // Alt and `letter` until the keyboard is on `target`.
  void FocusBy(FingersDialog* dialog, int letter, wxWindow* target) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Key(dialog, letter, wxMOD_ALT);
      if (RunUntil([&] { return wxWindow::FindFocus() == target; }, 1000)) break;
    }
    RunFor(50);
    EXPECT_EQ(wxWindow::FindFocus(), target) << target->GetName();
  }
  // Alt and `letter` until `box` turns over: a key pressed as the dialog comes up may be lost.
  void Toggle(FingersDialog* dialog, int letter, wxCheckBox* box) {
    const bool before = box->GetValue();
    for (int attempt = 0; attempt < 3; ++attempt) {
      Key(dialog, letter, wxMOD_ALT);
      if (RunUntil([&] { return box->GetValue() != before; }, 1000)) break;
    }
    EXPECT_NE(box->GetValue(), before) << box->GetName();
  }
  // The speed's number reached with its letter, then typed over.
  void Type(FingersDialog* dialog, ValueRow& row, int letter, const char* text) {
    FocusBy(dialog, letter, row.number());
    keyboard.Text(text);
  }
  static std::string LowerStatus(FingersDialog& dialog) {
    std::string text = setup_test::Status(dialog.status());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  }
  // Whether the status line holds each of `parts`, in any case.
  static bool SaysAll(FingersDialog& dialog, const std::vector<std::string>& parts) {
    const std::string said = LowerStatus(dialog);
    for (const std::string& part : parts)
      if (said.find(part) == std::string::npos) return false;
    return true;
  }
  static FingerAction Chosen(FingersDialog& dialog, int finger) {
    return static_cast<FingerAction>(dialog.fingerChoice(finger)->GetSelection());
  }

  std::string FeelFile() const { return FeelStore::FileName(); }

  testing_support::IsolatedHome home{temp.path()};
  std::vector<std::uint8_t> projectBytes;
};

// ---- Save and Cancel -------------------------------------------------------------------------

// The whole dialog from the keyboard: the map switched on, two fingers given other actions with
// the arrow keys, the scroll speeds typed, reversed, Save. The glove's group holds the map with
// only the fingers changed, the other glove has none, zervo.ini is untouched.
TEST_F(FingersDialogTest, keyboard_fingersAndScrollingChosen_saveWritesWhatChangedOnly) {
  ScriptedUser user;
  FingersDialog* dialog = nullptr;
  OnceShown(
      user, dialog,
      [&] {
        EXPECT_TRUE(dialog->classicSwitch()->GetValue()) << "no map: the classic fingers";
        // The classic fingers of a right hand, as a map starts from them.
        const FingerAction classic[] = {FingerAction::kLeft, FingerAction::kLeft,
                                        FingerAction::kRight, FingerAction::kRight,
                                        FingerAction::kRight};
        for (int f = 0; f < kMappedFingers; ++f) {
          EXPECT_EQ(Chosen(*dialog, f), classic[f]) << "finger " << f + 1;
          EXPECT_EQ(dialog->fingerChoice(f)->GetName(), wxString::Format("finger%dChoice", f + 1));
          EXPECT_FALSE(dialog->fingerChoice(f)->GetLabel().empty()) << f;
        }
        for (ValueRow* row : {&dialog->slowestRow(), &dialog->fastestRow()}) {
          EXPECT_THAT(row->slider()->GetName().utf8_string(), testing::EndsWith("Slider"));
          EXPECT_THAT(row->label()->GetLabel().utf8_string(), HasSubstr("&"));
        }
        for (wxWindow* control : std::vector<wxWindow*>{
                 dialog->classicSwitch(), dialog->reverseSwitch(), dialog->saveButton()})
          EXPECT_THAT(control->GetLabel().utf8_string(), HasSubstr("&")) << control->GetName();
        Toggle(dialog, 'l', dialog->classicSwitch());
      })
      .Then(
          "the map switched on", [&] { return !dialog->classicSwitch()->GetValue(); },
          [&] {
            FocusBy(dialog, '3', dialog->fingerChoice(2));
            Key(dialog, WXK_DOWN);  // right to middle
          })
      .Then(
          "finger 3 middle", [&] { return Chosen(*dialog, 2) == FingerAction::kMiddle; },
          [&] {
            FocusBy(dialog, '5', dialog->fingerChoice(4));
            for (int i = 0; i < 4; ++i) Key(dialog, WXK_DOWN);  // right to scroll
          })
      .Then(
          "finger 5 scroll", [&] { return Chosen(*dialog, 4) == FingerAction::kScroll; },
          [&] {
            Type(dialog, dialog->slowestRow(), 'o', "2.5");
            Type(dialog, dialog->fastestRow(), 'a', "30");
          })
      .Then(
          "the speeds typed", [&] { return dialog->fastestRow().number()->GetValue() == "30"; },
          [&] { Toggle(dialog, 'r', dialog->reverseSwitch()); })
      .Then(
          "reversed", [&] { return dialog->reverseSwitch()->GetValue(); },
          [&] { Key(dialog, 's', wxMOD_ALT); });
  OpenDialogFor(user);
  ASSERT_TRUE(DoneAndClosed(user));

  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  std::string problem;
  const FingerMap map = store.FingersOf(1, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(map.on);
  EXPECT_EQ(map.actions[2], FingerAction::kMiddle);
  EXPECT_EQ(map.actions[4], FingerAction::kScroll);
  for (int f : {0, 1, 3}) EXPECT_FALSE(map.actions[f]) << "finger " << f + 1 << " left alone";
  EXPECT_EQ(FingerActionOf(map, 0, 0), FingerAction::kLeft);
  EXPECT_EQ(map.scrollSlowest, 2.5);
  EXPECT_EQ(map.scrollFastest, 30);
  EXPECT_TRUE(map.scrollReverse);
  EXPECT_FALSE(store.Has(2)) << "the other glove keeps the classic fingers";
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

// A stored map shown as it is (switched off, kept for later, on a left hand); switching it back
// on is the only change Save writes, over an entry another program set while the dialog was open.
TEST_F(FingersDialogTest, save_keptMapSwitchedOn_writesOnlyThat_andChangesMeanwhileKept) {
  fs::create_directories(home.configFolder());
  std::ofstream(FeelFile()) << "[2]\nfingers=classic\nfinger1=drag\nscroll_fastest=42.5\n";
  ScriptedUser user;
  FingersDialog* dialog = nullptr;
  OnceShown(user, dialog,
            [&] {
              EXPECT_TRUE(dialog->classicSwitch()->GetValue());
              EXPECT_EQ(Chosen(*dialog, 0), FingerAction::kDrag) << "the kept map";
              EXPECT_EQ(Chosen(*dialog, 4), FingerAction::kLeft)
                  << "a left hand's classic finger 5";
              EXPECT_EQ(dialog->fastestRow().number()->GetValue(), "42.5");
              FingerChange meanwhile;
              meanwhile.actions[1] = FingerAction::kPause;
              std::string error;
              EXPECT_TRUE(SaveFingers(2, meanwhile, error)) << error;
              Toggle(dialog, 'l', dialog->classicSwitch());
            })
      .Then(
          "the map switched on", [&] { return !dialog->classicSwitch()->GetValue(); },
          [&] { Key(dialog, 's', wxMOD_ALT); });
  OpenDialogFor(user, 2);
  ASSERT_TRUE(DoneAndClosed(user));
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  const FingerMap map = store.FingersOf(2);
  EXPECT_TRUE(map.on);
  EXPECT_EQ(map.actions[0], FingerAction::kDrag);
  EXPECT_EQ(map.actions[1], FingerAction::kPause) << "the finger set meanwhile is kept";
  EXPECT_FALSE(map.actions[4]);
  EXPECT_EQ(map.scrollFastest, 42.5);
}

// Cancel, with and without a feel.ini there: after changes, Escape leaves both files as they
// were, and the frame says nothing was changed.
TEST_F(FingersDialogTest, cancel_afterChanges_leavesBothFilesByteForByte) {
  for (const bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "feel.ini there" : "no feel.ini");
    fs::remove(FeelFile());
    if (withFile) {
      fs::create_directories(home.configFolder());
      std::ofstream(FeelFile()) << "[1]\nway=fitted\ndead_zone=5\nfingers=map\nfinger2=none\n";
    }
    const std::vector<std::uint8_t> feelBytes = FileBytes(FeelFile());
    ScriptedUser user;
    FingersDialog* dialog = nullptr;
    OnceShown(user, dialog,
              [&] {
                Toggle(dialog, 'l', dialog->classicSwitch());
                Type(dialog, dialog->slowestRow(), 'o', "3");
              })
        .Then(
            "changed", [&] { return dialog->slowestRow().number()->GetValue() == "3"; },
            [&] { Key(dialog, WXK_ESCAPE); });
    OpenDialogFor(user);
    ASSERT_TRUE(DoneAndClosed(user));
    EXPECT_EQ(fs::exists(FeelFile()), withFile);
    // Both files as they were, to the byte.
    for (const auto& [path, bytes] :
         {std::make_pair(FeelFile(), feelBytes), std::make_pair(Project::FileName(), projectBytes)})
      EXPECT_EQ(FileBytes(path), bytes) << path;
    EXPECT_THAT(setup_test::Status(*frame_), HasSubstr("nothing was changed"));
    CloseFrame();
  }
}

// Each scroll speed out of its range, typed and saved: refused in the status line with the
// value and its range, the keyboard on the value, the dialog open; nothing is written.
TEST_F(FingersDialogTest, save_scrollSpeedOutOfRange_refusedNamingTheValueAndItsRange) {
  struct Case {
    bool slowest;  // or the fastest
    const char* typed;
    const char* valid;              // typed back before the next case
    std::vector<std::string> said;  // each in the status line
  };
  const std::vector<Case> cases = {
      {true, "0", "1", {"scroll slowest 0", "0.1 to 100"}},
      {true, "101", "1", {"scroll slowest 101", "0.1 to 100"}},
      {true, "abc", "1", {"scroll slowest \"abc\" is not a number", "0.1 to 100"}},
      {false, "201", "20", {"scroll fastest 201", "1 to 200"}},
      {false, "0.5", "20", {"scroll fastest 0.5", "1 to 200"}},
      {false, "", "20", {"scroll fastest \"\" is not a number"}},
  };
  ScriptedUser user;
  FingersDialog* dialog = nullptr;
  int saves = 0, savesBefore = 0;  // presses of Save as they arrive
  OnceShown(user, dialog, [&] {
    dialog->saveButton()->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
      ++saves;
      event.Skip();
    });
    Toggle(dialog, 'l', dialog->classicSwitch());
  });
  const auto rowOf = [&](const Case& c) -> ValueRow& {
    return c.slowest ? dialog->slowestRow() : dialog->fastestRow();
  };
  for (const Case& c : cases) {
    user.Then(
            std::string("typed ") + c.typed, [] { return true; },
            [&] {
              Type(dialog, rowOf(c), c.slowest ? 'o' : 'a', c.typed);
              if (!*c.typed) keyboard.keys().Char(WXK_DELETE);
              savesBefore = saves;
              Key(dialog, 's', wxMOD_ALT);
            })
        .Then(
            std::string("refused ") + c.typed,
            [&] { return saves != savesBefore && SaysAll(*dialog, c.said); },
            [&] {
              EXPECT_EQ(wxWindow::FindFocus(), rowOf(c).number()) << c.typed;
              EXPECT_FALSE(dialog->saved());
              Type(dialog, rowOf(c), c.slowest ? 'o' : 'a', c.valid);
            })
        .Then(
            std::string("typed back ") + c.valid,
            [&] { return rowOf(c).number()->GetValue() == c.valid; }, [] {});
  }
  user.Then(
      "the last case", [] { return true; }, [&] { Key(dialog, WXK_ESCAPE); });
  OpenDialogFor(user);
  ASSERT_TRUE(DoneAndClosed(user, 60000));
  EXPECT_FALSE(fs::exists(FeelFile()));
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

}  // namespace
