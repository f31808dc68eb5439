// The set-up window's Pointer dialog in-process on a virtual X server, on a simulated glove,
// driven from the keyboard as typed into the X server: the fitted values typed and slid, then
// Save writes the glove's group of feel.ini and leaves the project file byte for byte; Cancel
// changes neither file; a value out of range is refused with its range; the tilt dial shows the
// speed the hand's tilt gives now; Measure takes the centre and the reaches from the hand, and
// a glove that falls silent while measuring changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "pointer/feel.h"
#include "pointer/feel_store.h"
#include "setup/feel_measure.h"
#include "tests/setup_window/setup_fixture.h"
#include "tests/support/scoped_env.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"
#include "tools/trevani-setup/pointer_dialog.h"
#include "tools/trevani-setup/setup_frame.h"
#include "tools/trevani-setup/tilt_dial.h"

namespace {

namespace fs = std::filesystem;
using setup_test::FileBytes;
using setup_test::Press;
using setup_test::RunFor;
using setup_test::RunUntil;
using setup_test::ScriptedUser;
using testing::HasSubstr;

// A simulated glove on a pseudo-terminal linked as COM<n>, streaming 100 packets a second of
// the tilt that `tilt` holds (tenths of a degree); Silence() stops the packets and keeps the
// line open, as a glove that falls silent.
class TiltedGlove {
 public:
  explicit TiltedGlove(int comport) {
    std::string error;
    sim_ = sim::SimGlove::OpenPty(error);
    if (!sim_ || !sim_->LinkAs(comport, error)) throw std::runtime_error(error);
    stream_ = std::make_unique<sim::GloveStream>(*sim_, 100, [this](double) {
      sim::RawSample sample;
      sample.fingers = {200, 200, 200, 200, 200};
      sample.axes[0] = sim::TiltToRaw(tilt[0] / 10.0);
      sample.axes[1] = sim::TiltToRaw(tilt[1] / 10.0);
      return sample;
    });
    stream_->Start();
  }
  ~TiltedGlove() { stream_->Stop(); }
  void Tilt(double a0, double a1) {
    tilt[0] = static_cast<int>(std::lround(a0 * 10));
    tilt[1] = static_cast<int>(std::lround(a1 * 10));
  }
  void Silence() { stream_->Stop(); }

  std::atomic<int> tilt[2] = {0, 0};

 private:
  std::unique_ptr<sim::SimGlove> sim_;
  std::unique_ptr<sim::GloveStream> stream_;
};

class PointerDialogTest : public setup_test::SetupFrameTest {
 protected:
  static constexpr int kPort = 3;
  ~PointerDialogTest() override { CloseFrame(); }

  void SetUp() override {
    AddToProject("Right glove", kPort, 0);
    AddToProject("Left glove", 4, 1);
    projectBytes = FileBytes(Project::FileName());
  }

  void Over(wxWindow* window) { keyboard.Over(window); }
  void Key(wxWindow* on, int key, int modifiers = wxMOD_NONE) { keyboard.Key(on, key, modifiers); }
  // The first glove chosen with the keyboard, its dialog opened with Alt+P; the user's steps
  // follow on `user`, which waits for the dialog first.
  void OpenDialogFor(ScriptedUser& user) {
    SetupFrame& frame = Open();
    Over(frame.gloveList());
    frame.gloveList()->SetFocus();
    RunFor(200);
    keyboard.keys().Char(WXK_HOME);
    ASSERT_TRUE(RunUntil([&] { return frame.Selected() && frame.Selected()->id == 1; }));
    ASSERT_TRUE(frame.pointerButton()->IsEnabled());
    user.Begin();
    Key(frame.gloveList(), 'p', wxMOD_ALT);
  }
  // The user's steps until the dialog is gone.
  bool DoneAndClosed(ScriptedUser& user) {
    return RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 20000);
  }
  // The dialog, and `act` once the glove streams.
  ScriptedUser& OnceStreaming(ScriptedUser& user, PointerDialog*& dialog,
                              std::function<void()> act) {
    return user.ThenDialog("the pointer dialog", "pointerDialog", dialog)
        .Then(
            "the glove streaming", [&dialog] { return Streaming(*dialog); }, std::move(act));
  }
  // The user's first steps of a measuring: the dialog, Alt+M once the glove streams, and then
  // `afterRest` once the resting hand has been taken.
  void BeginMeasuring(ScriptedUser& user, PointerDialog*& dialog, std::function<void()> afterRest) {
    user.ThenDialog("the pointer dialog", "pointerDialog", dialog)
        .Then(
            "the glove streaming", [&dialog] { return dialog->measureButton()->IsEnabled(); },
            [this, &dialog] {
              Over(dialog);
              Key(dialog, 'm', wxMOD_ALT);
            })
        .Then(
            "the rest over",
            [&dialog] { return dialog->measureButton()->IsEnabled() && dialog->measuring(); },
            std::move(afterRest));
  }
  // Alt and the value's letter, until the keyboard is on its number (see Key), then the
  // number typed over the one there.
  void Type(PointerDialog* dialog, FeelValue value, const char* text) {
    static const char kLetters[kFeelValues + 1] = "dlruwoavxy";
    wxTextCtrl* number = dialog->row(value).number();
    for (int attempt = 0; attempt < 3; ++attempt) {
      Key(dialog, kLetters[static_cast<int>(value)], wxMOD_ALT);
      if (RunUntil([&] { return wxWindow::FindFocus() == number; }, 1000)) break;
    }
    RunFor(50);
    EXPECT_EQ(wxWindow::FindFocus(), number) << number->GetName();
    keyboard.Text(text);
  }
  static bool Shows(PointerDialog& dialog, FeelValue value, const std::string& text) {
    return dialog.row(value).number()->GetValue().utf8_string() == text;
  }
  static std::string DialogStatus(PointerDialog& dialog) {
    std::string text = dialog.status()->GetLabel().utf8_string();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  }
  // The status in lower case, as the names of the values are within a sentence.
  static std::string LowerStatus(PointerDialog& dialog) {
    std::string text = DialogStatus(dialog);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  }
  static bool Streaming(PointerDialog& dialog) { return dialog.dial()->view().live; }

  std::string FeelFile() const { return FeelStore::FileName(); }
  Feel StoredFeel(std::int32_t id) {
    FeelStore store;
    EXPECT_EQ(store.Load(), platform::ReadResult::kWhole);
    std::string problem;
    const Feel feel = store.FeelOf(id, &problem);
    EXPECT_EQ(problem, "");
    return feel;
  }

  testing_support::IsolatedHome home{temp.path()};
  std::vector<std::uint8_t> projectBytes;
};

// ---- Save and Cancel -------------------------------------------------------------------------

// The whole dialog from the keyboard: the fitted way, values typed, one slid with the arrow
// keys, Save. The glove's group holds them, the other glove has none, zervo.ini is untouched.
TEST_F(PointerDialogTest, keyboard_fittedValuesTypedAndSlid_saveWritesTheGlovesGroupOnly) {
  TiltedGlove glove(kPort);
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  OnceStreaming(user, dialog,
                [&] {
                  EXPECT_TRUE(dialog->classicChoice()->GetValue()) << "classic is the default";
                  // Every control named for assistive tools, each value's slider labelled.
                  for (int v = 0; v < kFeelValues; ++v) {
                    ValueRow& row = dialog->row(static_cast<FeelValue>(v));
                    EXPECT_THAT(row.slider()->GetName().utf8_string(), testing::EndsWith("Slider"));
                    EXPECT_THAT(row.number()->GetName().utf8_string(), testing::EndsWith("Number"));
                    EXPECT_FALSE(row.slider()->GetLabel().empty()) << v;
                    EXPECT_THAT(row.label()->GetLabel().utf8_string(), HasSubstr("&")) << v;
                  }
                  for (wxWindow* control : std::vector<wxWindow*>{
                           dialog->classicChoice(), dialog->fittedChoice(), dialog->measureButton(),
                           dialog->saveButton(), dialog->dial()})
                    EXPECT_FALSE(control->GetLabel().empty()) << control->GetName();
                  EXPECT_FALSE(dialog->row(FeelValue::kDeadZone).number()->IsEnabled());
                  Over(dialog);
                  Key(dialog, 'f', wxMOD_ALT);
                })
      .Then(
          "fitted chosen", [&] { return dialog->row(FeelValue::kDeadZone).number()->IsEnabled(); },
          [&] {
            Type(dialog, FeelValue::kDeadZone, "12");
            Type(dialog, FeelValue::kReachLeft, "30");
            Type(dialog, FeelValue::kSlowest, "20");
            Type(dialog, FeelValue::kFastest, "800");
            Type(dialog, FeelValue::kCurve, "1.5");
            Type(dialog, FeelValue::kCentreX, "-5");
            Type(dialog, FeelValue::kCentreY, "2.5");
          })
      .Then(
          "the values typed", [&] { return Shows(*dialog, FeelValue::kCentreY, "2.5"); },
          [&] {
            // From reach left's number, Tab goes to reach right's slider.
            Key(dialog, 'l', wxMOD_ALT);
            RunFor(50);
            Key(dialog, WXK_TAB);
            RunFor(50);
            for (int i = 0; i < 3; ++i) Key(dialog, WXK_RIGHT);
          })
      .Then(
          "reach right slid", [&] { return Shows(*dialog, FeelValue::kReachRight, "43"); },
          [&] { Key(dialog, 's', wxMOD_ALT); });
  OpenDialogFor(user);
  ASSERT_TRUE(
      RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 20000));

  const Feel feel = StoredFeel(1);
  EXPECT_TRUE(feel.fitted());
  EXPECT_EQ(feel.deadZone, 12);
  EXPECT_EQ(feel.reachLeft, 30);
  EXPECT_EQ(feel.reachRight, 43);
  EXPECT_EQ(feel.reachUp, 40);
  EXPECT_EQ(feel.reachDown, 40);
  EXPECT_EQ(feel.slowest, 20);
  EXPECT_EQ(feel.fastest, 800);
  EXPECT_EQ(feel.curve, 1.5);
  EXPECT_EQ(feel.centreX, -5);
  EXPECT_EQ(feel.centreY, 2.5);
  FeelStore store;
  store.Load();
  EXPECT_FALSE(store.Has(2)) << "the other glove keeps moving the classic way";
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

// Stored values shown with all their digits; Save writes only what the user changed, over the
// group as another program left it while the dialog was open.
TEST_F(PointerDialogTest, save_onlyWhatWasTouched_untouchedValuesAsStored_andChangesMeanwhileKept) {
  fs::create_directories(home.configFolder());
  std::ofstream(FeelFile()) << "[1]\nway=fitted\nfastest=1234.5\ncurve=3.14159\nreach_up=33.25\n";
  TiltedGlove glove(kPort);
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  OnceStreaming(user, dialog,
                [&] {
                  EXPECT_TRUE(Shows(*dialog, FeelValue::kFastest, "1234.5"));
                  EXPECT_TRUE(Shows(*dialog, FeelValue::kCurve, "3.14159"));
                  EXPECT_TRUE(Shows(*dialog, FeelValue::kReachUp, "33.25"));
                  // Another program sets a value while the dialog is open.
                  FeelChange slower;
                  slower.Set(FeelValue::kSlowest, 42);
                  std::string error;
                  EXPECT_TRUE(SaveFeel(1, slower, error)) << error;
                  Over(dialog);
                  Type(dialog, FeelValue::kDeadZone, "12");
                })
      .Then(
          "the value typed", [&] { return Shows(*dialog, FeelValue::kDeadZone, "12"); },
          [&] { Key(dialog, 's', wxMOD_ALT); });
  OpenDialogFor(user);
  ASSERT_TRUE(DoneAndClosed(user));
  const Feel feel = StoredFeel(1);
  EXPECT_EQ(feel.fastest, 1234.5);
  EXPECT_EQ(feel.curve, 3.14159);
  EXPECT_EQ(feel.reachUp, 33.25);
  EXPECT_EQ(feel.slowest, 42) << "the value set meanwhile is kept";
  EXPECT_EQ(feel.deadZone, 12);
  EXPECT_TRUE(feel.fitted());
}

// Cancel, with and without a feel.ini there: after values changed, Escape leaves both files
// as they were, and the frame says nothing was changed.
TEST_F(PointerDialogTest, cancel_afterChanges_leavesBothFilesByteForByte) {
  for (const bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "feel.ini there" : "no feel.ini");
    fs::remove(FeelFile());
    if (withFile) {
      Feel other;
      other.way = Feel::Way::kFitted;
      other.deadZone = 5;
      std::string error;
      ASSERT_TRUE(SaveFeel(2, other, error)) << error;
    }
    const std::vector<std::uint8_t> feelBytes = FileBytes(FeelFile());
    TiltedGlove glove(kPort);
    ScriptedUser user;
    PointerDialog* dialog = nullptr;
    OnceStreaming(user, dialog,
                  [&] {
                    Over(dialog);
                    Key(dialog, 'f', wxMOD_ALT);
                    RunFor(100);
                    Type(dialog, FeelValue::kDeadZone, "20");
                  })
        .Then(
            "a value changed", [&] { return Shows(*dialog, FeelValue::kDeadZone, "20"); },
            [&] { Key(dialog, WXK_ESCAPE); });
    OpenDialogFor(user);
    ASSERT_TRUE(
        RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 20000));
    EXPECT_EQ(fs::exists(FeelFile()), withFile);
    EXPECT_EQ(FileBytes(FeelFile()), feelBytes);
    EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
    CloseFrame();
  }
}

// Each value out of its range, typed and saved: refused with the value and its range, the
// keyboard on the value, the dialog open; nothing is written.
TEST_F(PointerDialogTest, save_valueOutOfRange_refusedNamingTheValueAndItsRange) {
  struct Case {
    FeelValue value;
    const char* typed;
    const char* valid;  // typed back before the next case
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {FeelValue::kDeadZone, "61", "8", {"dead zone", "61", "0 to 60"}},
      {FeelValue::kReachLeft, "9", "40", {"reach left", "9", "10 to 90"}},
      {FeelValue::kReachDown, "91", "40", {"reach down", "91", "10 to 90"}},
      {FeelValue::kSlowest, "0", "10", {"slowest", "0", "1 to 500"}},
      {FeelValue::kFastest, "5", "1000", {"fastest", "5", "10 to 5000"}},
      {FeelValue::kFastest, "5001", "1000", {"fastest", "5001", "10 to 5000"}},
      {FeelValue::kCurve, "0.4", "2", {"curve", "0.4", "0.5 to 4"}},
      {FeelValue::kCentreX, "-61", "0", {"centre x", "-61", "-60 to 60"}},
      {FeelValue::kCentreY, "abc", "0", {"centre y \"abc\" is not a number", "-60 to 60"}},
  };
  TiltedGlove glove(kPort);
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  // Presses of Save as they arrive: a mnemonic's click comes a moment after its key.
  int saves = 0, savesBefore = 0;
  OnceStreaming(user, dialog, [&] {
    dialog->saveButton()->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
      ++saves;
      event.Skip();
    });
    Key(dialog, 'f', wxMOD_ALT);
  });
  for (const Case& c : cases) {
    user.Then(
            std::string("typed ") + c.typed,
            [&] { return dialog->row(FeelValue::kDeadZone).number()->IsEnabled(); },
            [&] {
              Type(dialog, c.value, c.typed);
              savesBefore = saves;
              Key(dialog, 's', wxMOD_ALT);
            })
        .Then(
            std::string("refused ") + c.typed,
            [&] {
              if (saves == savesBefore) return false;
              const std::string said = LowerStatus(*dialog);
              return std::all_of(c.said.begin(), c.said.end(), [&](const std::string& part) {
                return said.find(part) != std::string::npos;
              });
            },
            [&] {
              EXPECT_EQ(wxWindow::FindFocus(), dialog->row(c.value).number()) << c.typed;
              EXPECT_FALSE(dialog->saved());
              Type(dialog, c.value, c.valid);
            })
        .Then(
            std::string("typed back ") + c.valid, [&] { return Shows(*dialog, c.value, c.valid); },
            [] {});
  }
  user.Then(
      "the last case", [] { return true; }, [&] { Key(dialog, WXK_ESCAPE); });
  OpenDialogFor(user);
  ASSERT_TRUE(
      RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 60000));
  EXPECT_FALSE(fs::exists(FeelFile()));
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

// A feel.ini that cannot be read (a folder in its place) and a group with a value out of
// range: the dialog says why, in the status line; the first cannot be saved over, the second
// shows the values as stored, to be mended.
TEST_F(PointerDialogTest, open_unreadableFileOrValueOutOfRange_saysWhy) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::vector<std::string> said;
    bool canSave;
  };
  const std::vector<Case> cases = {
      {"a folder in place of feel.ini",
       [&] { fs::create_directories(FeelFile()); },
       {"Cannot read", "Is a directory", "Nothing can be saved until the file can be read."},
       false},
      {"a dead zone of 75",
       [&] { std::ofstream(FeelFile()) << "[1]\nway=fitted\ndead_zone=75\n"; },
       {"75", "The glove moves the classic way.", "COM3 is open"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(FeelFile());
    c.make();
    TiltedGlove glove(kPort);
    ScriptedUser user;
    PointerDialog* dialog = nullptr;
    OnceStreaming(user, dialog, [&] {
      RunFor(200);
      for (const std::string& part : c.said) EXPECT_THAT(DialogStatus(*dialog), HasSubstr(part));
      EXPECT_EQ(dialog->saveButton()->IsEnabled(), c.canSave);
      Key(dialog, WXK_ESCAPE);
    });
    OpenDialogFor(user);
    ASSERT_TRUE(
        RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 20000));
    CloseFrame();
  }
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

// ---- the tilt dial ---------------------------------------------------------------------------

// The dial's speed for the hand's tilt now, with the values as they are typed: fitted across
// the curve (both directions, the dead zone, a centre), then classic, which steps by packets.
TEST_F(PointerDialogTest, dial_showsTheSpeedTheTiltGivesNow_asTheValuesChange) {
  // The defaults: dead zone 8, reach 40, slowest 10, fastest 1000, curve 2.
  // speed = 10 + 990 * ((|t| - 8) / 32)^2, to the left for a positive first angle.
  struct Case {
    double a0, a1;
    const char* centreX;
    double vx, vy;
  };
  const Case cases[] = {
      {20, 0, "0", -10 + -990 * 0.140625, 0},        // u = 12/32
      {-32, 0, "0", 10 + 990 * 0.5625, 0},           // right, u = 24/32
      {0, 50, "0", 0, 1000},                         // down, beyond the reach
      {5, -7, "0", 0, 0},                            // inside the dead zone
      {25, 0, "20", 0, 0},                           // 5 from a centre of 20
      {45, 0, "20", -(10 + 990 * 0.2822265625), 0},  // 25 from it: u = 17/32
  };
  TiltedGlove glove(kPort);
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  OnceStreaming(user, dialog, [&] { Key(dialog, 'f', wxMOD_ALT); });
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.a0) + ", " + std::to_string(c.a1);
    user.Then(
            "tilted " + what,
            [&] { return dialog->row(FeelValue::kCentreX).number()->IsEnabled(); },
            [&] {
              glove.Tilt(c.a0, c.a1);
              Type(dialog, FeelValue::kCentreX, c.centreX);
            })
        .Then(
            "the dial at " + what,
            [&] {
              const TiltDialView& view = dialog->dial()->view();
              return std::fabs(view.angle[0] - c.a0) < 0.1 &&
                     std::fabs(view.angle[1] - c.a1) < 0.1 &&
                     std::fabs(view.centre[0] - std::atof(c.centreX)) < 1e-9;
            },
            [&] {
              const TiltDialView& view = dialog->dial()->view();
              EXPECT_NEAR(view.speed[0], c.vx, 1.5) << what;
              EXPECT_NEAR(view.speed[1], c.vy, 1.5) << what;
              EXPECT_THAT(dialog->dial()->GetLabel().utf8_string(), HasSubstr("px/s"));
            });
  }
  // Classic: 40 degrees is a step of 4 pixels a packet, at the glove's 100 packets a second.
  user.Then(
          "classic chosen", [] { return true; },
          [&] {
            glove.Tilt(40, 0);
            Key(dialog, 'i', wxMOD_ALT);
          })
      .Then(
          "the classic speed",
          [&] {
            const TiltDialView& view = dialog->dial()->view();
            return !view.fitted && std::fabs(view.angle[0] - 40) < 0.1 && view.speed[0] < 0;
          },
          [&] {
            RunFor(1200);  // a second of packets for the rate
            EXPECT_NEAR(dialog->dial()->view().speed[0], -400, 40);
            Key(dialog, WXK_ESCAPE);
          });
  OpenDialogFor(user);
  ASSERT_TRUE(
      RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 40000));
}

// ---- Measure ---------------------------------------------------------------------------------

// Measure from the keyboard: the resting hand at (4, -2) gives the centre; the hand tilted
// each way gives each direction's reach from that centre; Save stores them, fitted.
TEST_F(PointerDialogTest, measure_restThenEachWay_savesTheCentreAndReachesItSaw) {
  TiltedGlove glove(kPort);
  glove.Tilt(4, -2);
  // The hand's furthest tilt each way: left (a positive first angle), right, up, down.
  const double ways[][2] = {{34, -2}, {-22, -2}, {4, -30}, {4, 35}};
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  BeginMeasuring(user, dialog, [&] {
    EXPECT_THAT(DialogStatus(*dialog), HasSubstr("as far as is comfortable"));
    glove.Tilt(ways[0][0], ways[0][1]);
  });
  for (int w = 1; w <= 4; ++w)
    user.Then(
        "tilted way " + std::to_string(w),
        [&, w] {
          const TiltDialView& view = dialog->dial()->view();
          return std::fabs(view.angle[0] - ways[w - 1][0]) < 0.1 &&
                 std::fabs(view.angle[1] - ways[w - 1][1]) < 0.1;
        },
        [&, w] {
          RunFor(300);
          if (w < 4)
            glove.Tilt(ways[w][0], ways[w][1]);
          else
            Key(dialog, 'm', wxMOD_ALT);  // Done measuring
        });
  user.Then(
      "the values measured", [&] { return !dialog->measuring(); },
      [&] {
        EXPECT_THAT(DialogStatus(*dialog), HasSubstr("Measured"));
        EXPECT_TRUE(dialog->fittedChoice()->GetValue());
        Key(dialog, 's', wxMOD_ALT);
      });
  OpenDialogFor(user);
  ASSERT_TRUE(
      RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 30000));
  const Feel feel = StoredFeel(1);
  EXPECT_TRUE(feel.fitted());
  EXPECT_NEAR(feel.centreX, 4, 0.1);
  EXPECT_NEAR(feel.centreY, -2, 0.1);
  EXPECT_NEAR(feel.reachLeft, 30, 0.2);
  EXPECT_NEAR(feel.reachRight, 26, 0.2);
  EXPECT_NEAR(feel.reachUp, 28, 0.2);
  EXPECT_NEAR(feel.reachDown, 37, 0.2);
  EXPECT_EQ(feel.deadZone, 8) << "what was not measured keeps its value";
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

// A glove that falls silent while the reaches are taken: the measuring ends with the reason
// and the values as they were; nothing is saved (a real 4 s time-out).
TEST_F(PointerDialogTest, measure_gloveFallsSilent_endsWithTheReason_valuesUnchanged) {
  TiltedGlove glove(kPort);
  glove.Tilt(4, -2);
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  BeginMeasuring(user, dialog, [&] {
    glove.Tilt(30, -2);
    RunFor(200);
    glove.Silence();
  });
  user.Then(
      "the measuring ended", [&] { return !dialog->measuring(); },
      [&] {
        EXPECT_THAT(DialogStatus(*dialog), HasSubstr("The values were not changed."));
        EXPECT_TRUE(Shows(*dialog, FeelValue::kCentreX, "0"));
        EXPECT_TRUE(Shows(*dialog, FeelValue::kReachLeft, "40"));
        EXPECT_TRUE(dialog->classicChoice()->GetValue());
        EXPECT_FALSE(dialog->measureButton()->IsEnabled());
        Key(dialog, WXK_ESCAPE);
      });
  OpenDialogFor(user);
  ASSERT_TRUE(
      RunUntil([&] { return user.done() && !ScriptedUser::Dialog("pointerDialog"); }, 30000));
  EXPECT_FALSE(fs::exists(FeelFile()));
}

// ---- The position way -----------------------------------------------------------------------

// From the keyboard: the position way chosen, its steadying's rows come alive (named, each with
// its letter), a click hold out of range refused with its range and the keyboard on it, then
// Save: the glove's group says position with the values typed.
TEST_F(PointerDialogTest, keyboard_positionWayAndSteadying_refusedOutOfRangeThenSaved) {
  TiltedGlove glove(kPort);
  ScriptedUser user;
  PointerDialog* dialog = nullptr;
  const auto type = [&](char letter, SteadyValue value, const char* text) {
    wxTextCtrl* number = dialog->row(value).number();
    for (int attempt = 0; attempt < 3; ++attempt) {
      Key(dialog, letter, wxMOD_ALT);
      if (RunUntil([&] { return wxWindow::FindFocus() == number; }, 1000)) break;
    }
    RunFor(50);
    EXPECT_EQ(wxWindow::FindFocus(), number) << number->GetName();
    keyboard.Text(text);
  };
  OnceStreaming(user, dialog,
                [&] {
                  EXPECT_FALSE(dialog->positionChoice()->GetLabel().empty());
                  for (int v = 0; v < kSteadyValues; ++v) {
                    ValueRow& row = dialog->row(static_cast<SteadyValue>(v));
                    EXPECT_THAT(row.number()->GetName().utf8_string(), testing::EndsWith("Number"));
                    EXPECT_THAT(row.label()->GetLabel().utf8_string(), HasSubstr("&")) << v;
                    EXPECT_FALSE(row.number()->IsEnabled()) << "classic: nothing to steady";
                  }
                  Over(dialog);
                  Key(dialog, 'p', wxMOD_ALT);
                })
      .Then(
          "position chosen", [&] { return dialog->row(SteadyValue::kStill).number()->IsEnabled(); },
          [&] {
            EXPECT_TRUE(dialog->row(FeelValue::kReachLeft).number()->IsEnabled());
            type('z', SteadyValue::kStill, "2");
            type('h', SteadyValue::kClickHold, "1001");
            Key(dialog, 's', wxMOD_ALT);
          })
      .Then(
          "the click hold refused",
          [&] { return LowerStatus(*dialog).find("click hold 1001") != std::string::npos; },
          [&] {
            EXPECT_THAT(LowerStatus(*dialog), HasSubstr("give 0 to 1000"));
            EXPECT_EQ(wxWindow::FindFocus(), dialog->row(SteadyValue::kClickHold).number());
            EXPECT_FALSE(fs::exists(FeelFile())) << "nothing saved";
            dialog->row(SteadyValue::kClickHold).number()->SetValue("200");
          })
      .Then(
          "the click hold typed again",
          [&] { return dialog->row(SteadyValue::kClickHold).number()->GetValue() == "200"; },
          [&] { Key(dialog, 's', wxMOD_ALT); });
  OpenDialogFor(user);
  ASSERT_TRUE(DoneAndClosed(user));

  const Feel feel = StoredFeel(1);
  EXPECT_TRUE(feel.position());
  EXPECT_EQ(feel.still, 2);
  EXPECT_EQ(feel.clickHold, 200);
  EXPECT_EQ(feel.minCutoff, Feel().minCutoff);
  EXPECT_EQ(FileBytes(Project::FileName()), projectBytes);
}

}  // namespace
