// The set-up window and its dialogs on a small screen at twice the scale: a 1024 x 768 virtual X
// server with GDK_SCALE=2 (a work area of 512 x 384 in the toolkit's pixels). Each comes up
// inside the work area, every button on the screen, and the Pointer dialog's values clear of
// its tilt dial.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glove/project.h"
#include "platform/folders.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/toolkit_in_process.h"
#include "tests/support/xvfb_server.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"
#include "tools/trevani-setup/add_dialog.h"
#include "tools/trevani-setup/calibrate_dialog.h"
#include "tools/trevani-setup/check_dialog.h"
#include "tools/trevani-setup/fingers_dialog.h"
#include "tools/trevani-setup/pointer_dialog.h"
#include "tools/trevani-setup/setup_app.h"
#include "tools/trevani-setup/setup_frame.h"
#include "tools/trevani-setup/tilt_dial.h"

namespace {

class NoMessages : public platform::Messages {
 public:
  void Show(const wxString&) override {}
};

bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  return testing_support::RunToolkitUntil(done, timeoutMs);
}

std::string Text(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Every button of `window`, at any depth.
void Buttons(wxWindow* window, std::vector<wxButton*>& found) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* button = dynamic_cast<wxButton*>(child)) found.push_back(button);
    Buttons(child, found);
  }
}

class SmallScreen : public testing::Test {
 protected:
  SmallScreen() : home_(folder_.path()) {
    std::filesystem::create_directories(platform::ConfigFolder());
    NoMessages messages;
    Project project(messages);
    project.AddGlove("Desk glove", 3, 0);
    EXPECT_TRUE(project.Save());
    glove_ = project.gloves[0];
  }

  // `window` shown: inside the work area, each of its buttons whole on the screen and inside
  // the window.
  void ExpectFits(wxTopLevelWindow* window) {
    window->Show();
    ASSERT_TRUE(RunUntil([&] { return window->IsShownOnScreen(); }));
    RunUntil([] { return false; }, 300);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxRect rect = window->GetScreenRect();
    EXPECT_TRUE(area.Contains(rect))
        << window->GetName() << " at " << Text(rect) << " in the work area " << Text(area);
    std::vector<wxButton*> buttons;
    Buttons(window, buttons);
    ASSERT_FALSE(buttons.empty());
    for (wxButton* button : buttons) {
      if (!button->IsShown()) continue;
      const wxRect at = button->GetScreenRect();
      EXPECT_TRUE(area.Contains(at) && rect.Contains(at))
          << window->GetName() << ": " << wxStripMenuCodes(button->GetLabel()) << " at "
          << Text(at);
      EXPECT_GT(at.height, 0);
    }
  }

  testing_support::TempDir folder_;
  testing_support::IsolatedHome home_;
  DataGlove glove_;
};

TEST_F(SmallScreen, workAreaIsTheScaledScreen) {
  const wxRect area = wxDisplay(0u).GetClientArea();
  EXPECT_EQ(area.GetSize(), wxSize(512, 384)) << "GDK_SCALE=2 on 1024 x 768";
}

TEST_F(SmallScreen, pointerDialog_fitsWithItsButtons_valuesClearOfTheDial) {
  auto* dialog = new PointerDialog(nullptr, glove_);
  ExpectFits(dialog);
  EXPECT_LT(dialog->dial()->radius(), TiltDial::kFullRadius) << "a smaller dial";
  // The values and the dial share the scrolled panel: no number lies under the dial.
  const wxRect dial = dialog->dial()->GetScreenRect();
  for (int v = 0; v < kFeelValues; ++v) {
    ValueRow& row = dialog->row(static_cast<FeelValue>(v));
    for (wxWindow* part : std::vector<wxWindow*>{row.label(), row.slider(), row.number()})
      EXPECT_FALSE(part->GetScreenRect().Intersects(dial))
          << part->GetName() << " at " << Text(part->GetScreenRect()) << ", dial at " << Text(dial);
  }
  for (wxWindow* choice : std::vector<wxWindow*>{dialog->classicChoice(), dialog->fittedChoice()})
    EXPECT_FALSE(choice->GetScreenRect().Intersects(dial));
  const wxRect status = dialog->status()->GetScreenRect();
  EXPECT_TRUE(dialog->GetScreenRect().Contains(status)) << "status line at " << Text(status);
  dialog->Destroy();
  RunUntil([] { return false; }, 50);
}

// The fingers' choices and the scroll speeds scroll; the status line, Save and Cancel stay on
// the screen, also with a refusal's longer text in the status line.
TEST_F(SmallScreen, fingersDialog_fitsWithItsButtons_andItsStatusLine) {
  auto* dialog = new FingersDialog(nullptr, glove_);
  ExpectFits(dialog);
  dialog->slowestRow().number()->SetValue("1000");
  RunUntil([] { return false; }, 100);
  ASSERT_NE(dialog->status()->GetLabel(), "") << "the speed refused";
  ExpectFits(dialog);
  const wxRect status = dialog->status()->GetScreenRect();
  EXPECT_TRUE(dialog->GetScreenRect().Contains(status)) << "status line at " << Text(status);
  dialog->Destroy();
  RunUntil([] { return false; }, 50);
}

// Calibrating with a glove streaming: the picture and the ranges scroll, the status line and
// Finish, Save and Cancel stay on the screen.
TEST_F(SmallScreen, calibrateDialog_fitsWithItsButtonsWhileTheGloveStreams) {
  std::string error;
  std::unique_ptr<sim::SimGlove> sim = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(sim && sim->LinkAs(glove_.comport, error)) << error;
  sim::GloveStream stream(*sim, 100, [](double) { return sim::RawSample(); });
  stream.Start();
  auto* dialog = new CalibrateDialog(nullptr, glove_);
  ExpectFits(dialog);
  ASSERT_TRUE(RunUntil([&] { return dialog->finishButton()->IsEnabled(); }))
      << "the glove's packets reached the dialog";
  dialog->Layout();
  ExpectFits(dialog);
  dialog->Destroy();
  RunUntil([] { return false; }, 50);
  stream.Stop();
}

TEST_F(SmallScreen, setupWindowAddAndCheck_fitWithTheirButtons) {
  auto* frame = new SetupFrame();
  ExpectFits(frame);
  NoMessages messages;
  Project project(messages);
  const Project::FileState state = project.Load();
  std::vector<wxTopLevelWindow*> dialogs = {new AddDialog(frame, project, state),
                                            new CheckDialog(frame, project, state)};
  for (wxTopLevelWindow* dialog : dialogs) {
    SCOPED_TRACE(dialog->GetName().utf8_string());
    ExpectFits(dialog);
    dialog->Destroy();
    RunUntil([] { return false; }, 50);
  }
  frame->Destroy();
  RunUntil([] { return false; }, 50);
}

class TestApp : public SetupApp {
 public:
  bool OnInit() override { return true; }
};

// A server of the suite's own with the small screen, and the toolkit at twice the scale.
class SmallScreenEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    setenv("PATH", "/usr/bin:/bin", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("GDK_SCALE", "2", 1);
    setenv("GDK_DPI_SCALE", "1", 1);
    server_ = std::make_unique<testing_support::XvfbServer>(1024, 768);
    setenv("DISPLAY", server_->display().c_str(), 1);
    toolkit_.Start(new TestApp, "small_screen_test");
  }
  void TearDown() override {
    toolkit_.Stop();
    server_.reset();
  }

 private:
  std::unique_ptr<testing_support::XvfbServer> server_;
  testing_support::ToolkitInProcess toolkit_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new SmallScreenEnvironment);
  return RUN_ALL_TESTS();
}
