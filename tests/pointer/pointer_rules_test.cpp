/*
 * Feeds glove readings to the pointer rules pass by pass and compares the calls that come out, as
 * strings in order, with expected lists. A shared fixture holds the glove, the call recorder and
 * the rules; its helpers write the flexions, run one Apply and hand back what was called, with or
 * without the moves. Tables drive the tilt steps, the press and release sequences and the release
 * of held buttons. The button latches live in the rules and last from one pass to the next, so the
 * order of steps within a case matters. The last tests check the static descriptions of fingers
 * and steps against what Apply does.
 */
#include "pointer/pointer_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "glove/data_glove.h"
#include "tests/pointer/recording_actions.h"

namespace {

using pointer_test::RecordingActions;
using testing::ElementsAre;
using testing::IsEmpty;
using Calls = std::vector<std::string>;
using Flex = std::array<float, 5>;

// Above every finite threshold, so an infinite flexion or tilt reaches the limits whatever their
// numbers are.
constexpr float kInf = std::numeric_limits<float>::infinity();
// Every ordered comparison with it is false, so it satisfies neither "above press" nor "below
// release".
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// googletest builds a new fixture for each test, so latches and recorded calls never leak from one
// test to another. Within one test they do carry over.
class PointerRulesTest : public testing::Test {
 protected:
  PointerRulesTest() { rules.Start(); }

  // One pass with the given flexions; returns everything the pass called.
  Calls Pass(const Flex& flex) {
    // All five flexions are overwritten, so a finger left out of the braces goes back to 0 instead
    // of keeping its last bend. Angles and type stay as the test set them.
    for (int f = 0; f < 5; ++f) glove.flex[f] = flex[f];
    // Cleared before Apply, so the result holds this pass alone. Calls made earlier, or by
    // ReleaseHeld, are lost unless the test reads them first.
    actions.calls.clear();
    rules.Apply(glove);
    return actions.calls;
  }

  // One pass with the given flexions; returns the button operations only.
  Calls Buttons(const Flex& flex) {
    Calls buttons;
    // Drops the calls that start with "Move": rfind with position 0 can match at the very start of
    // the string and nowhere else. Apply moves on every pass, so without this each expected list
    // would need its move too.
    for (const std::string& call : Pass(flex))
      if (call.rfind("Move", 0) != 0) buttons.push_back(call);
    return buttons;
  }

  DataGlove glove;
  // Declared before the rules that call it, so it is constructed first and destroyed last.
  RecordingActions actions;
  PointerRules rules{actions};
};

// --- Tilt ---

struct TiltCase {
  // Index into the glove's angles: 0 shows in the move's first number, 1 in its second.
  int axis;
  float angle;
  int step;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const TiltCase& c, std::ostream* os) {
  *os << "angle" << c.axis << " " << c.angle << " steps " << c.step;
}

class PointerRulesTilt : public PointerRulesTest, public testing::WithParamInterface<TiltCase> {};

// Sets one axis and leaves the other level, so the other number must be 0. Exactly one call is
// expected, which also shows that straight fingers press nothing.
TEST_P(PointerRulesTilt, stepsByANinthOfTheAngleOutsideDeadZone) {
  const TiltCase c = GetParam();
  glove.angle[c.axis] = c.angle;
  const std::string expected = c.axis == 0 ? "Move(" + std::to_string(c.step) + ",0)"
                                           : "Move(0," + std::to_string(c.step) + ")";
  EXPECT_THAT(Pass({}), ElementsAre(expected));
}

// The step is the angle divided by 9 and cut towards zero, with angle[0] negated: 35.99 / 9 =
// 3.998 gives 3, and 36 / 9 gives 4. The dead zone is not subtracted, so the step jumps from 0 at
// 30 to 3 just above it. For angle[0] positive infinity must give INT_MIN, not -INT_MAX, so
// limiting to an int first and negating afterwards would fail here.
INSTANTIATE_TEST_SUITE_P(
    Table, PointerRulesTilt,
    testing::Values(
        // A positive angle[0] moves the pointer left.
        TiltCase{0, 30.0f, 0}, TiltCase{0, 30.001f, -3}, TiltCase{0, 45.0f, -5},
        TiltCase{0, -31.0f, 3}, TiltCase{0, -60.0f, 6}, TiltCase{0, 180.0f, -20},
        TiltCase{0, -180.0f, 20}, TiltCase{0, -30.0f, 0}, TiltCase{0, 0.0f, 0},
        TiltCase{0, 35.99f, -3}, TiltCase{0, 36.0f, -4},
        // A positive angle[1] moves it down.
        TiltCase{1, 31.0f, 3}, TiltCase{1, 90.0f, 10}, TiltCase{1, -45.0f, -5},
        TiltCase{1, -30.0f, 0}, TiltCase{1, 30.0f, 0}, TiltCase{1, 180.0f, 20},
        TiltCase{1, -180.0f, -20}, TiltCase{1, -30.001f, -3},
        // Not a number is not above 30; infinities are held at the int's limits.
        TiltCase{0, kNaN, 0}, TiltCase{1, kNaN, 0}, TiltCase{0, kInf, INT_MIN},
        TiltCase{0, -kInf, INT_MAX}, TiltCase{1, kInf, INT_MAX}, TiltCase{1, -kInf, INT_MIN},
        TiltCase{1, 1e30f, INT_MAX}));

// 45 / 9 = 5 with its sign turned for the first axis, and 60 / 9 = 6.67 cut to 6. Two separate
// moves would fail the match.
TEST_F(PointerRulesTest, Apply_bothAxes_oneMoveWithBothSteps) {
  glove.angle[0] = -45.0f;
  glove.angle[1] = 60.0f;
  EXPECT_THAT(Pass({}), ElementsAre("Move(5,6)"));
}

TEST_F(PointerRulesTest, Apply_handLevel_stillMovesByZeroEveryPass) {
  for (int i = 0; i < 3; ++i) EXPECT_THAT(Pass({}), ElementsAre("Move(0,0)")) << "pass " << i;
}

// ElementsAre compares order as well as content, so a press sent before the move fails. The move
// belongs first: a click then lands where this pass has put the pointer.
TEST_F(PointerRulesTest, Apply_tiltAndBend_movesBeforeButtons) {
  glove.angle[0] = 90.0f;
  EXPECT_THAT(Pass({41, 0, 36, 0, 0}), ElementsAre("Move(-10,0)", "LeftDown", "RightDown"));
}

// --- Buttons: sequences of passes, each with the button operations it must call ---

struct Step {
  Flex flex;
  Calls expected;
};

// The steps run in order on one fixture, so each one starts with the latches its predecessors
// left.
struct ButtonCase {
  const char* name;
  int type;
  std::vector<Step> steps;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class PointerRulesButtons : public PointerRulesTest,
                            public testing::WithParamInterface<ButtonCase> {};

// A button presses when one of its fingers is above the press threshold and releases when all of
// them are below the release threshold. In between nothing is sent: at 38 the left button stays
// down if it was pressed and stays up if it was not.
TEST_P(PointerRulesButtons, pressesAndReleasesWithHysteresis) {
  const ButtonCase& c = GetParam();
  glove.type = c.type;
  for (std::size_t i = 0; i < c.steps.size(); ++i)
    EXPECT_EQ(Buttons(c.steps[i].flex), c.steps[i].expected) << "pass " << i;
}

// These lists must be defined above the table, which copies them while it is initialised; within
// one source file that happens in order of definition.
const Calls kNone;
const Calls kLeftDown{"LeftDown"};
const Calls kLeftUp{"LeftUp"};
const Calls kRightDown{"RightDown"};
const Calls kRightUp{"RightUp"};

// The left button presses above 40 and releases below 35, the right one above 35 and below 30, all
// strictly. For type 0 fingers 0 and 1 work the left button and 2 to 4 the right; for type 1
// fingers 0 to 2 work the right and 3 and 4 the left. Thus {34.99, 35, ...} still holds the left
// button, because finger 1 is at 35 and not below it. Not a number in one finger blocks a release
// but not a press by another finger.
const ButtonCase kButtonCases[] = {
    {"rightHand_leftButton",
     0,
     {{{41, 0, 0, 0, 0}, kLeftDown},
      {{41, 0, 0, 0, 0}, kNone},
      {{38, 0, 0, 0, 0}, kNone},
      {{34, 0, 0, 0, 0}, kLeftUp},
      {{34, 0, 0, 0, 0}, kNone},
      {{38, 0, 0, 0, 0}, kNone},
      {{0, 41, 0, 0, 0}, kLeftDown}}},
    {"rightHand_rightButton",
     0,
     {{{0, 0, 36, 0, 0}, kRightDown},
      {{0, 0, 29, 31, 0}, kNone},
      {{0, 0, 29, 29, 29}, kRightUp},
      {{0, 0, 0, 0, 36}, kRightDown},
      {{0, 0, 0, 0, 29}, kRightUp},
      {{0, 0, 0, 36, 0}, kRightDown}}},
    {"rightHand_leftHeldWhileAnyFingerAboveRelease",
     0,
     {{{41, 0, 0, 0, 0}, kLeftDown}, {{0, 36, 0, 0, 0}, kNone}, {{0, 34.9f, 0, 0, 0}, kLeftUp}}},
    {"rightHand_bothInOnePass_leftFirst",
     0,
     {{{41, 0, 36, 0, 0}, Calls{"LeftDown", "RightDown"}},
      {{38, 0, 33, 0, 0}, kNone},
      {{0, 0, 0, 0, 0}, Calls{"LeftUp", "RightUp"}}}},
    {"rightHand_buttonsIndependent",
     0,
     {{{41, 0, 0, 0, 0}, kLeftDown},
      {{41, 0, 36, 0, 0}, kRightDown},
      {{0, 0, 36, 0, 0}, kLeftUp},
      {{0, 0, 0, 0, 0}, kRightUp}}},
    {"rightHand_exactThresholds_changeNothing",
     0,
     {{{40, 40, 35, 35, 35}, kNone},
      {{41, 0, 36, 0, 0}, Calls{"LeftDown", "RightDown"}},
      {{35, 35, 30, 30, 30}, kNone},
      {{34.99f, 35, 29.99f, 30, 29.99f}, kNone},
      {{34.99f, 34.99f, 29.99f, 29.99f, 29.99f}, Calls{"LeftUp", "RightUp"}},
      {{40.00001f, 0, 35.00001f, 0, 0}, Calls{"LeftDown", "RightDown"}}}},
    {"leftHand_fingerZeroIsRightButton",
     1,
     {{{41, 0, 0, 0, 0}, kRightDown},
      {{0, 0, 0, 0, 0}, kRightUp},
      {{0, 0, 36, 0, 0}, kRightDown},
      {{0, 31, 0, 0, 0}, kNone},
      {{0, 29, 0, 0, 0}, kRightUp}}},
    {"leftHand_fingersThreeAndFourAreLeftButton",
     1,
     {{{0, 0, 0, 41, 0}, kLeftDown},
      {{0, 0, 0, 0, 38}, kNone},
      {{0, 0, 0, 0, 34}, kLeftUp},
      {{0, 0, 0, 0, 41}, kLeftDown},
      {{100, 100, 100, 0, 0}, Calls{"LeftUp", "RightDown"}}}},
    {"typeTwo_noButtons",
     2,
     {{{100, 100, 100, 100, 100}, kNone},
      {{0, 0, 0, 0, 0}, kNone},
      {{kInf, kInf, kInf, kInf, kInf}, kNone}}},
    {"typeMinusOne_noButtons", -1, {{{100, 100, 100, 100, 100}, kNone}, {{0, 0, 0, 0, 0}, kNone}}},
    {"infinities_aboveAndBelowEveryThreshold",
     0,
     {{{kInf, 0, 0, 0, kInf}, Calls{"LeftDown", "RightDown"}},
      {{-kInf, -kInf, -kInf, -kInf, -kInf}, Calls{"LeftUp", "RightUp"}},
      {{-kInf, -kInf, -kInf, -kInf, -kInf}, kNone}}},
    {"notANumber_neverPresses",
     0,
     {{{kNaN, kNaN, kNaN, kNaN, kNaN}, kNone}, {{kNaN, 0, kNaN, 0, 0}, kNone}}},
    {"notANumber_holdsAPressedButton",
     0,
     {{{41, 0, 36, 0, 0}, Calls{"LeftDown", "RightDown"}},
      {{kNaN, 0, 0, kNaN, 0}, kNone},
      {{0, kNaN, 0, 0, kNaN}, kNone},
      {{0, 0, 0, 0, 0}, Calls{"LeftUp", "RightUp"}}}},
    {"notANumber_otherFingerStillPresses",
     0,
     {{{kNaN, 41, kNaN, 36, 0}, Calls{"LeftDown", "RightDown"}}}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, PointerRulesButtons, testing::ValuesIn(kButtonCases),
                         [](const testing::TestParamInfo<ButtonCase>& info) {
                           // This becomes part of the test's name, so each case needs a unique
                           // name made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// A type with no buttons still gets its move, -90 / 9 = -10, and the latches stay clear although
// all fingers are far above the press thresholds.
TEST_F(PointerRulesTest, Apply_typeTwo_stillMovesWithTilt) {
  glove.type = 2;
  glove.angle[1] = -90.0f;
  EXPECT_THAT(Pass({100, 100, 100, 100, 100}), ElementsAre("Move(0,-10)"));
  EXPECT_FALSE(rules.leftPressed());
  EXPECT_FALSE(rules.rightPressed());
}

// The second pass straightens finger 0 and bends finger 2, so one Apply both releases left and
// presses right.
TEST_F(PointerRulesTest, Apply_latchesFollowPressesAndReleases) {
  Pass({41, 0, 0, 0, 0});
  EXPECT_TRUE(rules.leftPressed());
  EXPECT_FALSE(rules.rightPressed());
  Pass({0, 0, 36, 0, 0});
  EXPECT_FALSE(rules.leftPressed());
  EXPECT_TRUE(rules.rightPressed());
}

// --- Start and ReleaseHeld ---

struct HeldCase {
  const char* name;
  Flex bend;
  Calls pressed;
  Calls released;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class PointerRulesReleaseHeld : public PointerRulesTest,
                                public testing::WithParamInterface<HeldCase> {};

TEST_P(PointerRulesReleaseHeld, releasesExactlyTheHeldButtons) {
  const HeldCase& c = GetParam();
  // An assertion that ends the test: if the buttons were not pressed as expected, the release
  // checks below would mean nothing.
  ASSERT_EQ(Buttons(c.bend), c.pressed);
  actions.calls.clear();
  rules.ReleaseHeld();
  EXPECT_EQ(actions.calls, c.released);
  EXPECT_FALSE(rules.leftPressed());
  EXPECT_FALSE(rules.rightPressed());

  actions.calls.clear();
  rules.ReleaseHeld();
  EXPECT_THAT(actions.calls, IsEmpty()) << "a second release sends nothing";
  // The fingers never straightened in between. The press comes again because ReleaseHeld cleared
  // the latches as well as sending the releases.
  EXPECT_EQ(Buttons(c.bend), c.pressed) << "the released latches press again";
}

INSTANTIATE_TEST_SUITE_P(
    Held, PointerRulesReleaseHeld,
    testing::Values(
        HeldCase{"none", {0, 0, 0, 0, 0}, {}, {}},
        HeldCase{"left", {41, 0, 0, 0, 0}, {"LeftDown"}, {"LeftUp"}},
        HeldCase{"right", {0, 0, 36, 0, 0}, {"RightDown"}, {"RightUp"}},
        HeldCase{"both", {41, 0, 36, 0, 0}, {"LeftDown", "RightDown"}, {"LeftUp", "RightUp"}}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// Start forgets the latches and calls nothing, unlike ReleaseHeld. A caller that wants held
// buttons let go has to call ReleaseHeld before Start, since afterwards the rules no longer know
// of them.
TEST_F(PointerRulesTest, Start_clearsLatchesWithoutReleasing) {
  Pass({41, 0, 36, 0, 0});
  actions.calls.clear();
  rules.Start();
  EXPECT_THAT(actions.calls, IsEmpty());
  EXPECT_FALSE(rules.leftPressed());
  EXPECT_FALSE(rules.rightPressed());
  // The next run's first press is sent although the desktop may still hold the buttons.
  EXPECT_THAT(Buttons({41, 0, 36, 0, 0}), ElementsAre("LeftDown", "RightDown"));
  // And a release with nothing held by the new run sends nothing.
  rules.Start();
  EXPECT_THAT(Buttons({0, 0, 0, 0, 0}), IsEmpty());
}

}  // namespace

// What the rules tell a view about each finger must be what Apply does with it: bent alone
// just past the press threshold it presses its button, and just under the release threshold
// it lets it go; just short of the press it presses nothing.
TEST_F(PointerRulesTest, ButtonOf_eachHandAndFinger_matchesWhatApplyDoes) {
  for (std::int32_t type : {0, 1, 2}) {
    for (int finger = 0; finger < 5; ++finger) {
      SCOPED_TRACE("type " + std::to_string(type) + " finger " + std::to_string(finger));
      glove.type = type;
      // Clears the latches for each pair, because a failed EXPECT does not stop the loop and could
      // leave a button pressed for the next finger.
      rules.Start();
      const PointerRules::Button button = PointerRules::ButtonOf(type, finger);
      const PointerRules::Thresholds limits = PointerRules::ThresholdsOf(button);
      Flex flex{};
      if (button == PointerRules::Button::kNone) {
        // Infinity exceeds any press threshold, so silence here means that the finger has no
        // button.
        flex[finger] = kInf;
        EXPECT_THAT(Buttons(flex), IsEmpty());
        continue;
      }
      const bool left = button == PointerRules::Button::kLeft;
      // For type 0 and finger 0 the four passes are 40, 40.01, 35 and 34.99: nothing, LeftDown,
      // nothing, LeftUp. The other fingers stay at 0, so this one alone decides both the press and
      // the release.
      flex[finger] = static_cast<float>(limits.press);
      EXPECT_THAT(Buttons(flex), IsEmpty());
      flex[finger] = static_cast<float>(limits.press + 0.01);
      EXPECT_THAT(Buttons(flex), ElementsAre(left ? "LeftDown" : "RightDown"));
      flex[finger] = static_cast<float>(limits.release);
      EXPECT_THAT(Buttons(flex), IsEmpty());
      flex[finger] = static_cast<float>(limits.release - 0.01);
      EXPECT_THAT(Buttons(flex), ElementsAre(left ? "LeftUp" : "RightUp"));
    }
  }
}

// Comparing Apply with StepX and StepY alone would miss an error they share, so fixed numbers
// follow: 47.5 / 9 = 5.28 gives -5 and -95 / 9 = -10.56 gives -10, both cut towards zero.
TEST(PointerRulesSteps, StepXAndStepY_areTheTiltStepsApplyMoves) {
  RecordingActions actions;
  PointerRules rules(actions);
  DataGlove glove;
  glove.angle[0] = 47.5f;
  glove.angle[1] = -95.f;
  rules.Apply(glove);
  EXPECT_EQ(actions.calls.front(), "Move(" + std::to_string(PointerRules::StepX(47.5f)) + "," +
                                       std::to_string(PointerRules::StepY(-95.f)) + ")");
  EXPECT_EQ(PointerRules::StepX(47.5f), -5);
  EXPECT_EQ(PointerRules::StepY(-95.f), -10);
}
