// The set-up window's fixture on both systems: gloves written into the project file through
// the store, the window opened and taken away again, a simulated glove streaming on a port,
// a glove chosen with the arrow keys, and the scripted user's runs through the add and
// calibrate dialogs that the suites share.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "glove/project.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "tests/setup_window/setup_env.h"
#include "tests/setup_window/setup_user.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"
#include "tools/trevani-setup/add_dialog.h"
#include "tools/trevani-setup/calibrate_dialog.h"
#include "tools/trevani-setup/glove_picture.h"
#include "tools/trevani-setup/setup_frame.h"

namespace setup_test {

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  platform::ReadFileBytes(path, bytes);
  return bytes;
}

// A simulated glove on a pseudo-terminal linked as COM<n>: it streams 100 packets a second of
// `source` from each "ssss" on, as the glove does.
class LinkedGlove {
 public:
  LinkedGlove(int comport, sim::GloveStream::Source source) {
    std::string error;
    sim_ = sim::SimGlove::OpenPty(error);
    if (!sim_ || !sim_->LinkAs(comport, error)) throw std::runtime_error(error);
    stream_ = std::make_unique<sim::GloveStream>(*sim_, 100, std::move(source));
    stream_->Start();
  }
  ~LinkedGlove() { stream_->Stop(); }
  const std::string& device() const { return sim_->devicePath(); }
  std::uint64_t sent() const { return stream_->packetsSent(); }

 private:
  std::unique_ptr<sim::SimGlove> sim_;
  std::unique_ptr<sim::GloveStream> stream_;
};

class SetupFrameTest : public testing::Test {
 protected:
  ~SetupFrameTest() override { CloseFrame(); }

  void AddToProject(const std::string& label, std::int32_t comport, std::int32_t type) {
    std::filesystem::create_directories(platform::ConfigFolder());
    NoMessages messages;
    Project project(messages);
    project.Load();
    project.AddGlove(label, comport, type);
    ASSERT_TRUE(project.Save());
  }

  SetupFrame& Open() {
    frame_ = new SetupFrame();
    frame_->Show();
    EXPECT_TRUE(RunUntil([this] { return frame_->IsShownOnScreen(); }));
    return *frame_;
  }

  // Takes the window away, as closing it does, and lets the toolkit finish with it.
  void CloseFrame() {
    if (!frame_) return;
    frame_->Destroy();
    frame_ = nullptr;
    RunFor(50);
  }

  // Chooses glove `id` as the user does: Home, then Down until it is the one selected.
  void ChooseWithArrows(SetupFrame& frame, std::int32_t id) {
    keyboard.Key(frame.gloveList(), WXK_HOME);
    ASSERT_TRUE(RunUntil([&] { return frame.Selected() != nullptr; })) << Status(frame);
    for (int row = 0; row < frame.gloveList()->GetItemCount() && frame.Selected()->id != id;
         ++row) {
      const std::int32_t before = frame.Selected()->id;
      keyboard.Key(frame.gloveList(), WXK_DOWN);
      ASSERT_TRUE(RunUntil([&] { return frame.Selected() && frame.Selected()->id != before; }));
    }
    ASSERT_EQ(frame.Selected()->id, id);
  }

  // Add, through its dialog: once the ports are probed, `pick` looks at the list and names the
  // row of the glove's port (none: the user waits in vain for the port); the port's number
  // fills in, and the glove is added with `label` and the hand choice `hand`.
  void AddThroughDialog(SetupFrame& frame, int port, const std::string& label, int hand,
                        std::function<void(AddDialog&, long& row)> pick) {
    ScriptedUser user;
    AddDialog* dialog = nullptr;
    user.ThenDialog("the add dialog", "addDialog", dialog)
        .Then(
            "the ports probed", [&] { return !dialog->searching() && !dialog->devices().empty(); },
            [&] {
              long row = -1;
              pick(*dialog, row);
              if (row < 0) return;
              dialog->deviceList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            })
        .Then(
            "the port filled in", [&] { return dialog->portNumber()->GetValue() == port; },
            [&] {
              dialog->labelText()->ChangeValue(label);
              dialog->handChoice()->SetSelection(hand);
              Press(dynamic_cast<wxButton*>(dialog->FindWindow(wxID_ADD)));
            });
    user.Begin();
    Press(frame.addButton());
    EXPECT_TRUE(user.done());
  }

  // Calibrates the first glove: opens its dialog, presses Finish once the glove has sent
  // `packets`, and leaves the dialog to `end` when it shows the old and new ranges.
  void CalibrateFirstGlove(SetupFrame& frame, int packets,
                           std::function<void(CalibrateDialog&)> end) {
    frame.SelectRow(0);
    ScriptedUser user;
    CalibrateDialog* dialog = nullptr;
    user.ThenDialog("the calibrate dialog", "calibrateDialog", dialog)
        .Then(
            "the sweep",
            [&] {
              return dialog->picture()->snapshot().packets >= static_cast<std::uint64_t>(packets);
            },
            [&] { Press(dialog->finishButton()); })
        .Then(
            "old and new ranges shown", [&] { return dialog->rangeList()->GetItemCount() == 5; },
            [&] { end(*dialog); });
    user.Begin();
    Press(frame.calibrateButton());
    EXPECT_TRUE(user.done());
  }

  testing_support::TempDir temp;
  SetupFrame* frame_ = nullptr;
  Keyboard keyboard;
};

}  // namespace setup_test
