// The pointing test window in-process on a virtual X server, driven by a scripted hand on the
// simulated glove: the hand watches the window's cursor and lit target as a user watches the
// screen, tilts towards the target and bends the left button's finger on it. A scripted test
// completes and its file holds each trial with the glove's way and values; a selection beside
// the target is an error; the suggestion's button saves to the glove's Pointer values; Escape
// in the middle of a test keeps nothing; the set-up window's Test... button opens the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/display.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/folders.h"
#include "pointer/feel.h"
#include "pointer/feel_store.h"
#include "pointer/pointer_rules.h"
#include "setup/pointing_log.h"
#include "tests/setup_window/setup_fixture.h"
#include "tests/support/scoped_env.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"
#include "tools/trevani-setup/pointing_canvas.h"
#include "tools/trevani-setup/pointing_window.h"

namespace {

using setup_test::Press;
using setup_test::RunFor;
using setup_test::RunUntil;
using setup_test::ScriptedUser;
using testing::HasSubstr;

// The hand's fitted feel: quick, and gentle near the centre.
Feel HandFeel() {
  Feel feel;
  feel.way = Feel::Way::kFitted;
  feel.deadZone = 5;
  feel.slowest = 20;
  feel.fastest = 1500;
  feel.curve = 1.5;
  return feel;
}

// A right hand on a simulated glove linked as COM<n>, 100 packets a second. Each packet it
// looks at where the cursor and the lit target were last seen (See), tilts each axis towards
// the target, more the further it is, and once on it rests until the cursor is seen still,
// then bends the first finger for 0.15 s and opens it for 0.15 s. While the window has no lit
// target it rests, level. Trials whose number is `missTrial` it aims a target and a half beside the
// centre.
class AimingGlove {
 public:
  // `deadZone`: the degrees of tilt the hand knows move nothing.
  // `restX`: angle[0] of the resting hand.
  explicit AimingGlove(int comport, double deadZone = HandFeel().deadZone, double restX = 0)
      : deadZone_(deadZone), restX_(restX) {
    std::string error;
    sim_ = sim::SimGlove::OpenPty(error);
    if (!sim_ || !sim_->LinkAs(comport, error)) throw std::runtime_error(error);
    stream_ = std::make_unique<sim::GloveStream>(*sim_, 100, [this](double t) { return Next(t); });
    stream_->Start();
  }
  ~AimingGlove() { stream_->Stop(); }

  // What the user sees now, from the GUI thread.
  void See(const PointingWindow& window) {
    const setup::PointingTask* task = window.task();
    still_ = window.cursor().x == cursorX_ && window.cursor().y == cursorY_;
    cursorX_ = window.cursor().x;
    cursorY_ = window.cursor().y;
    const bool lit = task && !task->resting() && !task->done();
    if (lit) {
      setup::PointingPoint target = task->litCentre();
      if (task->step() == missTrial) target.x += 1.5 * task->conditions()[task->block()].width;
      targetX_ = target.x;
      targetY_ = target.y;
      width_ = task->conditions()[task->block()].width;
    }
    lit_ = lit;
    step_ = task ? task->block() * 100 + task->step() : -1;
  }

  int missTrial = -1;

 private:
  sim::RawSample Next(double t) {
    sim::RawSample sample;
    sample.fingers = {0, 0, 0, 0, 0};
    sim::SetTilt(sample, restX_, 0);
    if (pressUntil_ > t) {
      sample.fingers[0] = 1023;
      return sample;
    }
    if (openUntil_ > t) return sample;
    if (!lit_) return sample;
    // After a press, the hand waits until the window has taken it.
    if (step_ == pressedAt_) return sample;
    const double ex = targetX_ - cursorX_, ey = targetY_ - cursorY_;
    if (std::hypot(ex, ey) <= width_ / 4) {
      // On the target: the hand rests until it sees the cursor stop there, then presses.
      if (!still_) return sample;
      pressUntil_ = t + 0.15;
      openUntil_ = t + 0.3;
      pressedAt_ = step_;
      return sample;
    }
    const auto tilt = [&](double e) {
      if (std::fabs(e) < 1) return 0.0;
      return deadZone_ + 1 + std::min(std::fabs(e) * 0.2, 30.0);
    };
    // A positive angle[0] moves left, a positive angle[1] down.
    sim::SetTilt(sample, restX_ + (ex > 0 ? -tilt(ex) : tilt(ex)), ey > 0 ? tilt(ey) : -tilt(ey));
    return sample;
  }

  const double deadZone_;
  const double restX_;
  std::unique_ptr<sim::SimGlove> sim_;
  std::unique_ptr<sim::GloveStream> stream_;
  std::atomic<double> cursorX_{0}, cursorY_{0}, targetX_{0}, targetY_{0}, width_{1};
  std::atomic<bool> lit_{false};
  std::atomic<bool> still_{false};  // the cursor had not moved since the look before
  std::atomic<int> step_{-1};
  // The stream thread's.
  double pressUntil_ = -1, openUntil_ = -1;
  int pressedAt_ = -2;
};

// Saves the screen, which the window fills, as PNG into $TREVANI_SHOTS when it is set (with
// ImageMagick's import, which reads the X server's own pixels).
void Shot(const std::string& name) {
  const char* folder = std::getenv("TREVANI_SHOTS");
  if (!folder || !*folder) return;
  RunFor(300);
  const char* scale = std::getenv("GDK_SCALE");
  const std::string file =
      std::string(folder) + "/" + name + (scale && std::string(scale) == "2" ? "@2x" : "") + ".png";
  const std::string command = "import -window root '" + file + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

class PointingWindowTest : public setup_test::SetupFrameTest {
 protected:
  static constexpr int kPort = 3;

  void SetUp() override {
    AddToProject("Right glove", kPort, 0);
    std::string error;
    ASSERT_TRUE(SaveFeel(1, HandFeel(), error)) << error;
    NoMessagesProject();
  }
  void NoMessagesProject() {
    setup_test::NoMessages messages;
    Project project(messages);
    project.Load();
    ASSERT_NE(project.GetGlove(1), nullptr);
    glove = *project.GetGlove(1);
  }
  // The window's test, with the hand looking on every 10 ms, until `done` holds.
  bool Watch(PointingWindow& window, AimingGlove& hand, const std::function<bool()>& done,
             int timeoutMs) {
    return RunUntil(
        [&] {
          hand.See(window);
          return done();
        },
        timeoutMs);
  }
  std::string File() const { return setup::PointingFilePath(1); }

  testing_support::IsolatedHome home{temp.path()};
  testing_support::ScopedEnv data{"XDG_DATA_HOME", temp.path() + "/data"};
  DataGlove glove;
};

TEST_F(PointingWindowTest, scriptedHand_completesTheTest_fileHasEveryTrial) {
  AimingGlove hand(kPort);
  hand.missTrial = 3;
  // Two blocks: the widest targets on the small circle, the middle ones on the large.
  PointingWindow window(nullptr, glove, {{64, 256}, {32, 512}});
  window.Show();
  ASSERT_TRUE(Watch(
      window, hand, [&] { return window.task() && !window.task()->resting(); }, 20000));
  // Every control has a name and a label for assistive tools.
  for (wxWindow* control : std::vector<wxWindow*>{window.applyButton(), window.againButton(),
                                                  window.pastList(), window.canvas()})
    EXPECT_FALSE(control->GetLabel().empty()) << control->GetName();
  const bool halfway = Watch(
      window, hand, [&] { return window.task()->step() >= 7; }, 60000);
  Shot("pointing-test");
  ASSERT_TRUE(halfway);
  ASSERT_TRUE(Watch(
      window, hand, [&] { return window.testsSaved() == 1; }, 90000))
      << setup_test::Status(window.status()) << " at block " << window.task()->block() << " step "
      << window.task()->step();
  Shot("pointing-results");

  std::vector<setup::PointingRecord> records;
  std::string error;
  ASSERT_TRUE(setup::LoadPointingTestsFrom(File(), records, error)) << error;
  ASSERT_EQ(records.size(), 1u);
  const setup::PointingRecord& record = records[0];
  EXPECT_EQ(record.glove, 1);
  EXPECT_EQ(DescribeFeel(record.feel), DescribeFeel(HandFeel()));
  ASSERT_EQ(record.trials.size(), 26u);
  int misses = 0;
  for (std::size_t i = 0; i < record.trials.size(); ++i) {
    const setup::PointingTrial& t = record.trials[i];
    EXPECT_EQ(t.number, static_cast<int>(i % 13) + 1);
    EXPECT_EQ(t.condition, static_cast<int>(i / 13));
    EXPECT_GT(t.seconds, 0);
    // The aimed-off trial misses; a hand that sees the screen late on a loaded machine may now
    // and then miss another, which the window must count the same way.
    if (t.number == 3) {
      EXPECT_FALSE(t.hit) << "block " << t.condition;
    }
    if (!t.hit) ++misses;
  }
  EXPECT_GE(misses, 2);
  EXPECT_LE(misses, 4) << "the hand lands on the other targets";
  // What the window shows is what the file gives (its end points kept to a tenth of a pixel).
  const setup::PointingSummary o = record.Result().overall;
  const std::string results = setup_test::Status(window.results());
  double shown = 0;
  ASSERT_EQ(std::sscanf(results.c_str(), "Throughput %lf bits/s", &shown), 1) << results;
  EXPECT_NEAR(shown, o.throughput, 0.02) << results;
  EXPECT_THAT(results, HasSubstr("errors " + std::to_string(misses) + " of 26"));
  EXPECT_EQ(window.pastList()->GetItemCount(), 1);
  EXPECT_FALSE(window.suggestion()->GetLabel().empty());
  EXPECT_THAT(setup_test::Status(window.status()), HasSubstr("Saved as test 1"));
}

TEST_F(PointingWindowTest, escapeInTheMiddle_keepsNothing) {
  AimingGlove hand(kPort);
  SetupFrame& frame = Open();
  ChooseWithArrows(frame, 1);
  ASSERT_TRUE(frame.testButton()->IsEnabled());
  ScriptedUser user;
  PointingWindow* window = nullptr;
  user.ThenDialog("the test window", "pointingWindow", window)
      .Then(
          "a few trials done",
          [&] {
            hand.See(*window);
            return window->task() && window->task()->trials().size() >= 2;
          },
          [&] {
            // As large as the screen allows.
            const wxRect area = wxDisplay(wxDisplay::GetFromWindow(&frame)).GetClientArea();
            EXPECT_GE(window->GetSize().x, area.width * 9 / 10);
            EXPECT_GE(window->GetSize().y, area.height * 9 / 10);
            keyboard.Key(window, WXK_ESCAPE);
          });
  user.Begin();
  Press(frame.testButton());
  EXPECT_TRUE(user.done());
  EXPECT_FALSE(std::filesystem::exists(File())) << "nothing kept";
  EXPECT_THAT(setup_test::Status(frame), HasSubstr("nothing was kept"));
}

TEST_F(PointingWindowTest, applyTheSuggestion_savesThePointerValues) {
  // A classic glove: the suggestion is the fitted way, saved through the glove's feel.
  std::string error;
  ASSERT_TRUE(SaveFeel(1, Feel(), error)) << error;
  AimingGlove hand(kPort, PointerRules::kDeadZone);
  PointingWindow window(nullptr, glove, {{64, 256}});
  window.Show();
  ASSERT_TRUE(Watch(
      window, hand, [&] { return window.testsSaved() == 1; }, 100000))
      << setup_test::Status(window.status());
  ASSERT_TRUE(window.applyButton()->IsEnabled()) << window.suggestion()->GetLabel();
  EXPECT_THAT(window.suggestion()->GetLabel().utf8_string(), HasSubstr("fitted way"));
  Press(window.applyButton());
  EXPECT_TRUE(window.applied());
  EXPECT_TRUE(ReadFeel(1).fitted());
  EXPECT_FALSE(window.applyButton()->IsEnabled());
}

// A hand that rests off level, with its centre measured there: while the glove's averages still
// hold the zeros of before the first packet, the cursor seems to move; the rest is watched only
// once they hold the hand, so no drift is seen.
TEST_F(PointingWindowTest, handRestingOffLevel_noDriftFromTheFirstPackets) {
  Feel feel = HandFeel();
  feel.centreX = 20;
  std::string error;
  ASSERT_TRUE(SaveFeel(1, feel, error)) << error;
  AimingGlove hand(kPort, feel.deadZone, feel.centreX);
  PointingWindow window(nullptr, glove, {{64, 256}});
  window.Show();
  ASSERT_TRUE(Watch(
      window, hand, [&] { return window.task() && !window.task()->resting(); }, 20000));
  EXPECT_EQ(window.task()->restDrift(), 0);
}

}  // namespace
