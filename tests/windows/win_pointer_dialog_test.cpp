// The set-up window's Pointer dialog in-process under Wine, on the Linux peer's simulated glove
// reached as COM<n>: fitted values set and saved go into feel.ini beside the project file in
// the Windows directory, which stays byte for byte; a value out of range is refused with its
// range; Cancel writes nothing; the tilt dial shows the fitted speed of the glove's tilt. The
// dialog runs in its real modal loop, driven by a scripted user from a timer.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "glove/project.h"
#include "pointer/feel.h"
#include "pointer/feel_store.h"
#include "tests/setup_window/setup_fixture.h"
#include "tools/sim/glove_packet.h"
#include "tools/trevani-setup/pointer_dialog.h"
#include "tools/trevani-setup/setup_frame.h"
#include "tools/trevani-setup/tilt_dial.h"

namespace {

namespace fs = std::filesystem;
using setup_test::FileBytes;
using setup_test::Press;
using setup_test::RunUntil;
using setup_test::ScriptedUser;
using testing::HasSubstr;

// The hand held still, tilted 20 degrees to the left.
sim::RawSample Tilted(double) {
  sim::RawSample sample;
  sample.fingers = {200, 200, 200, 200, 200};
  sample.axes[0] = sim::TiltToRaw(20);
  return sample;
}

// A choice made as its click makes it: the radio button set, its event from it.
void Choose(wxRadioButton* choice) {
  choice->SetValue(true);
  wxCommandEvent click(wxEVT_RADIOBUTTON, choice->GetId());
  click.SetEventObject(choice);
  choice->ProcessWindowEvent(click);
}

std::string DialogStatus(PointerDialog& dialog) {
  std::string text = dialog.status()->GetLabel().utf8_string();
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

class WinePointerDialog : public setup_test::SetupFrameTest {
 protected:
  static constexpr int kPort = 8;
  void SetUp() override {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "run under Wine with WINEPREFIX set";
    fs::remove(Project::FileName());
    fs::remove(FeelStore::FileName());
    AddToProject("Tilted", kPort, 0);
    projectBytes = FileBytes(Project::FileName());
  }
  void TearDown() override {
    CloseFrame();
    std::error_code ec;
    fs::remove(Project::FileName(), ec);
    fs::remove(FeelStore::FileName(), ec);
  }
  // Opens the first glove's dialog; `user` waits for it, then goes on with its steps.
  void Run(ScriptedUser& user) {
    SetupFrame& frame = Open();
    frame.SelectRow(0);
    ASSERT_TRUE(RunUntil([&] { return frame.pointerButton()->IsEnabled(); }));
    user.Begin();
    Press(frame.pointerButton());
    ASSERT_TRUE(
        RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 30000));
  }

  // The dialog, and once the glove streams, the fitted way chosen and then `act`.
  ScriptedUser& FittedOnceStreaming(ScriptedUser& user, PointerDialog*& dialog,
                                    std::function<void()> act) {
    return user.ThenDialog("the pointer dialog", "pointerDialog", dialog)
        .Then(
            "the glove streaming", [&dialog] { return dialog->dial()->view().live; },
            [&dialog, act = std::move(act)] {
              Choose(dialog->fittedChoice());
              act();
            });
  }

  std::vector<std::uint8_t> projectBytes;
};

TEST_F(WinePointerDialog, fittedValuesSaved_intoFeelIniBesideTheProjectFile_dialShowsTheSpeed) {
  setup_test::LinkedGlove glove(kPort, Tilted);
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  FittedOnceStreaming(user, dialog,
                      [&] {
                        dialog->row(FeelValue::kReachLeft).number()->SetValue("30");
                        dialog->row(FeelValue::kFastest).number()->SetValue("600");
                      })
      .Then(
          "the dial at the tilt",
          [&] { return std::fabs(dialog->dial()->view().angle[0] - 20) < 0.1; },
          [&] {
            // 20 degrees, 12 beyond the dead zone of 8, of the 22 to a reach of 30.
            const double u = 12.0 / 22.0;
            EXPECT_NEAR(dialog->dial()->view().speed[0], -(10 + 590 * u * u), 1.5);
            dialog->row(FeelValue::kCurve).number()->SetValue("9");
            Press(dialog->saveButton());
          })
      .Then(
          "the curve refused",
          [&] { return DialogStatus(*dialog).find("0.5 to 4") != std::string::npos; },
          [&] {
            EXPECT_THAT(DialogStatus(*dialog), HasSubstr("Curve 9 is out of range"));
            EXPECT_FALSE(fs::exists(FeelStore::FileName()));
            dialog->row(FeelValue::kCurve).number()->SetValue("1");
            Press(dialog->saveButton());
          });
  Run(user);
  EXPECT_EQ(fs::path(FeelStore::FileName()).parent_path(),
            fs::path(Project::FileName()).parent_path());
  const Feel feel = ReadFeel(1);
  EXPECT_TRUE(feel.fitted());
  EXPECT_EQ(feel.reachLeft, 30);
  EXPECT_EQ(feel.fastest, 600);
  EXPECT_EQ(feel.curve, 1);
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

TEST_F(WinePointerDialog, cancelAfterChanges_writesNothing) {
  setup_test::LinkedGlove glove(kPort, Tilted);
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  FittedOnceStreaming(user, dialog, [&] {
    dialog->row(FeelValue::kDeadZone).number()->SetValue("3");
    Press(dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL)));
  });
  Run(user);
  EXPECT_FALSE(fs::exists(FeelStore::FileName()));
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

}  // namespace
