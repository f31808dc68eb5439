// The rules with a finger map: each action's presses and releases, the thresholds, the safe
// start, the drag latch, the double click, the scrolling and its pace, the pause finger's hold,
// and what ReleaseHeld lets go of.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "glove/data_glove.h"
#include "pointer/finger_map.h"
#include "pointer/pointer_rules.h"
#include "tests/pointer/recording_actions.h"

namespace {

using Flex = std::array<float, 5>;
using Calls = std::vector<std::string>;
using pointer_test::RecordingActions;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr Flex kOpen = {0, 0, 0, 0, 0};

// A map that is on, with the given fingers (1-5) set and the others classic.
FingerMap MapOf(std::initializer_list<std::pair<int, FingerAction>> fingers) {
  FingerMap map;
  map.on = true;
  for (const auto& finger : fingers) map.actions[finger.first - 1] = finger.second;
  return map;
}

class FingerRules : public testing::Test {
 protected:
  void Use(const FingerMap& map, const Feel& geometry = Feel()) {
    rules.SetFingers(map, geometry);
    rules.Start();
  }

  // One pass with a new packet `seconds` after the one before; everything it called.
  Calls Pass(const Flex& flex, double seconds = 0.02) {
    std::copy(flex.begin(), flex.end(), glove.flex);
    actions.calls.clear();
    rules.Apply(glove, true, seconds);
    return actions.calls;
  }

  // The same without the moves.
  Calls Buttons(const Flex& flex) {
    Calls calls = Pass(flex);
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const std::string& call) { return call.rfind("Move", 0) == 0; }),
                calls.end());
    return calls;
  }

  DataGlove glove;
  RecordingActions actions;
  PointerRules rules{actions};
};

// --- Buttons, double and drag: sequences of passes after the open hand ---

struct Step {
  Flex flex;
  Calls expected;
};

struct MapCase {
  const char* name;
  int type;
  FingerMap map;
  std::vector<Step> steps;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class FingerRulesSequence : public FingerRules, public testing::WithParamInterface<MapCase> {};

TEST_P(FingerRulesSequence, actsAsTheMapSays) {
  const MapCase& c = GetParam();
  glove.type = c.type;
  Use(c.map);
  ASSERT_THAT(Buttons(kOpen), IsEmpty()) << "the open hand that arms the map";
  for (std::size_t i = 0; i < c.steps.size(); ++i)
    EXPECT_EQ(Buttons(c.steps[i].flex), c.steps[i].expected) << "pass " << i;
}

const Calls kDouble = {"LeftDown", "LeftUp", "LeftDown", "LeftUp"};

const MapCase kMapCases[] = {
    {"middleHeldWhileBent_withTheLeftButtonsThresholds",
     0,
     MapOf({{3, FingerAction::kMiddle}}),
     {{{0, 0, 36, 0, 0}, {}},
      {{0, 0, 41, 0, 0}, {"MiddleDown"}},
      {{0, 0, 36, 0, 0}, {}},
      {{0, 0, 34, 0, 0}, {"MiddleUp"}}}},
    {"rightKeepsItsOwnThresholds",
     0,
     MapOf({{1, FingerAction::kRight}}),
     {{{36, 0, 0, 0, 0}, {"RightDown"}}, {{31, 0, 0, 0, 0}, {}}, {{29, 0, 0, 0, 0}, {"RightUp"}}}},
    {"twoFingersOneButton_heldWhileEitherIsBent",
     0,
     MapOf({{1, FingerAction::kMiddle}, {2, FingerAction::kMiddle}}),
     {{{41, 0, 0, 0, 0}, {"MiddleDown"}},
      {{41, 41, 0, 0, 0}, {}},
      {{0, 41, 0, 0, 0}, {}},
      {{0, 0, 0, 0, 0}, {"MiddleUp"}}}},
    {"doubleClicksAtTheBend_nothingAtTheOpening",
     0,
     MapOf({{2, FingerAction::kDouble}}),
     {{{0, 41, 0, 0, 0}, kDouble},
      {{0, 60, 0, 0, 0}, {}},
      {{0, 36, 0, 0, 0}, {}},
      {{0, 34, 0, 0, 0}, {}},
      {{0, 41, 0, 0, 0}, kDouble}}},
    {"doubleWhileTheLeftButtonIsHeld_doesNotLetItGo",
     0,
     MapOf({{2, FingerAction::kDouble}}),
     {{{41, 0, 0, 0, 0}, {"LeftDown"}}, {{41, 41, 0, 0, 0}, {}}, {{0, 0, 0, 0, 0}, {"LeftUp"}}}},
    {"dragHeldAcrossTheOpenHand_upAtTheNextBend",
     0,
     MapOf({{1, FingerAction::kDrag}}),
     {{{41, 0, 0, 0, 0}, {"LeftDown"}},
      {{0, 0, 0, 0, 0}, {}},
      {{0, 0, 0, 0, 0}, {}},
      {{41, 0, 0, 0, 0}, {"LeftUp"}},
      {{0, 0, 0, 0, 0}, {}},
      {{41, 0, 0, 0, 0}, {"LeftDown"}}}},
    {"dragAndALeftFinger_shareTheLeftButton",
     0,
     MapOf({{1, FingerAction::kDrag}}),  // finger 2 stays the classic left
     {{{41, 0, 0, 0, 0}, {"LeftDown"}},
      {{0, 41, 0, 0, 0}, {}},
      {{0, 0, 0, 0, 0}, {}},
      {{41, 41, 0, 0, 0}, {}},
      {{0, 0, 0, 0, 0}, {"LeftUp"}}}},
    {"noneNeverActs",
     0,
     MapOf({{3, FingerAction::kNone}, {4, FingerAction::kNone}, {5, FingerAction::kNone}}),
     {{{0, 0, 90, 90, 90}, {}}, {{0, 0, 0, 0, 0}, {}}}},
    {"leftHandStartsFromItsMirroredFingers",
     1,
     MapOf({{1, FingerAction::kMiddle}}),
     {{{0, 0, 0, 0, 41}, {"LeftDown"}},
      {{0, 0, 36, 0, 41}, {"RightDown"}},
      {{41, 0, 0, 0, 0}, {"LeftUp", "RightUp", "MiddleDown"}}}},
    {"scrollFingerBent_otherButtonsStillWork",
     0,
     MapOf({{3, FingerAction::kScroll}}),
     {{{0, 0, 41, 0, 0}, {}},
      {{41, 0, 41, 0, 0}, {"LeftDown"}},
      {{0, 0, 41, 36, 0}, {"LeftUp", "RightDown"}}}},
    {"pauseFingerPressesNothing",
     0,
     MapOf({{5, FingerAction::kPause}}),
     {{{0, 0, 0, 0, 90}, {}}, {{0, 0, 0, 0, 0}, {}}}},
    {"handOfNeitherSide_noFingerActs",
     2,
     MapOf({{1, FingerAction::kMiddle}}),
     {{{90, 90, 90, 90, 90}, {}}}},
};

INSTANTIATE_TEST_SUITE_P(Maps, FingerRulesSequence, testing::ValuesIn(kMapCases),
                         [](const testing::TestParamInfo<MapCase>& info) {
                           return std::string(info.param.name);
                         });

// A map with no finger given acts as the classic fingers once the hand has been open.
TEST_F(FingerRules, mapWithNoFingerGiven_actsAsTheClassicFingers) {
  const std::vector<Flex> passes = {kOpen,
                                    {41, 0, 0, 0, 0},
                                    {38, 0, 36, 0, 0},
                                    {34, 0, 29, 31, 0},
                                    {0, 0, 29, 29, 29},
                                    {40, 0, 35, 0, 0},
                                    {41, 41, 36, 36, 36},
                                    {34, 34, 29, 29, 29}};
  for (const int type : {0, 1}) {
    RecordingActions classicActions;
    PointerRules classic(classicActions);
    classic.Start();
    glove.type = type;
    Use(MapOf({}));
    for (std::size_t i = 0; i < passes.size(); ++i) {
      classicActions.calls.clear();
      for (int f = 0; f < 5; ++f) glove.flex[f] = passes[i][f];
      classic.Apply(glove, true, 0.02);
      EXPECT_EQ(Pass(passes[i]), classicActions.calls) << "hand " << type << ", pass " << i;
    }
  }
}

// A map that is off keeps the classic fingers, and their start without waiting.
TEST_F(FingerRules, mapOff_keepsTheClassicFingers) {
  FingerMap off = MapOf({{1, FingerAction::kMiddle}});
  off.on = false;
  Use(off);
  EXPECT_THAT(Buttons({41, 0, 0, 0, 0}), ElementsAre("LeftDown"));
}

// --- The safe start ---

TEST_F(FingerRules, start_bentHand_actsOnlyAfterItHasBeenOpen) {
  Use(MapOf({{3, FingerAction::kMiddle}}));
  EXPECT_THAT(Buttons({41, 0, 41, 0, 0}), IsEmpty());
  EXPECT_THAT(Buttons({0, 0, 41, 0, 0}), IsEmpty()) << "one finger still bent";
  EXPECT_THAT(Buttons({0, 0, 36, 0, 0}), IsEmpty()) << "between the thresholds is not open";
  EXPECT_THAT(Buttons(kOpen), IsEmpty());
  EXPECT_THAT(Buttons({0, 0, 41, 0, 0}), ElementsAre("MiddleDown"));
}

TEST_F(FingerRules, releaseHeld_thenTheHandMustOpenAgain) {
  Use(MapOf({{3, FingerAction::kMiddle}}));
  Buttons(kOpen);
  ASSERT_THAT(Buttons({41, 0, 41, 0, 0}), ElementsAre("LeftDown", "MiddleDown"));
  actions.calls.clear();
  rules.ReleaseHeld();
  EXPECT_THAT(actions.calls, ElementsAre("LeftUp", "MiddleUp"));
  EXPECT_THAT(Buttons({41, 0, 41, 0, 0}), IsEmpty()) << "the hand bent as it was: a resume";
  EXPECT_THAT(Buttons(kOpen), IsEmpty());
  EXPECT_THAT(Buttons({41, 0, 0, 0, 0}), ElementsAre("LeftDown"));
}

TEST_F(FingerRules, releaseHeld_letsGoOfADragAndEveryButton) {
  Use(MapOf({{1, FingerAction::kDrag}, {2, FingerAction::kMiddle}}));
  Buttons(kOpen);
  ASSERT_THAT(Buttons({41, 41, 36, 0, 0}), ElementsAre("LeftDown", "RightDown", "MiddleDown"));
  ASSERT_THAT(Buttons(kOpen), ElementsAre("RightUp", "MiddleUp"));
  ASSERT_TRUE(rules.dragHeld());
  actions.calls.clear();
  rules.ReleaseHeld();
  EXPECT_THAT(actions.calls, ElementsAre("LeftUp"));
  EXPECT_FALSE(rules.dragHeld());
  EXPECT_FALSE(rules.leftPressed());
  actions.calls.clear();
  rules.ReleaseHeld();
  EXPECT_THAT(actions.calls, IsEmpty()) << "nothing is let go of twice";
}

// --- Scrolling ---

// With the default fitted values (centre 0, dead zone 8, reach 40, curve 2) and 1 to 20 lines
// a second: u = (|tilt| - 8) / 32, lines a second = 1 + 19 u².
struct ScrollCase {
  const char* name;
  float angle0;
  float angle1;
  bool reverse;
  double seconds;
  std::vector<std::string> calls;  // of two passes
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class FingerRulesScroll : public FingerRules, public testing::WithParamInterface<ScrollCase> {};

TEST_P(FingerRulesScroll, tiltScrollsAndThePointerStays) {
  const ScrollCase& c = GetParam();
  FingerMap map = MapOf({{3, FingerAction::kScroll}});
  map.scrollReverse = c.reverse;
  Use(map);
  Pass(kOpen);
  glove.angle[0] = c.angle0;
  glove.angle[1] = c.angle1;
  Pass({0, 0, 41, 0, 0}, 0);  // the bend: nothing to pace yet
  Calls calls = Pass({0, 0, 41, 0, 0}, c.seconds);
  const Calls second = Pass({0, 0, 41, 0, 0}, c.seconds);
  calls.insert(calls.end(), second.begin(), second.end());
  EXPECT_EQ(calls, c.calls);
}

const ScrollCase kScrollCases[] = {
    // 20 lines a second at the reach: 2 lines, 240 fine steps, in 0.1 s.
    {"tiltDown_scrollsDown", 0, 40, false, 0.1, {"Scroll(-240,0)", "Scroll(-240,0)"}},
    {"tiltUp_scrollsUp", 0, -60, false, 0.1, {"Scroll(240,0)", "Scroll(240,0)"}},
    {"tiltLeft_scrollsLeft", 40, 0, false, 0.1, {"Scroll(0,-240)", "Scroll(0,-240)"}},
    {"tiltRight_scrollsRight", -40, 0, false, 0.1, {"Scroll(0,240)", "Scroll(0,240)"}},
    {"reversed_bothWaysTurnRound", 40, 40, true, 0.1, {"Scroll(240,240)", "Scroll(240,240)"}},
    // Half way (u 0.5): 5.75 lines a second, 34.5 fine steps in 0.05 s; the half is carried.
    {"fractionCarried", 0, 24, false, 0.05, {"Scroll(-34,0)", "Scroll(-35,0)"}},
    // Just outside the dead zone: 1 line a second, 1.2 steps in 0.01 s.
    {"slowestJustOutsideTheDeadZone", 0, 8.0001f, false, 0.01, {"Scroll(-1,0)", "Scroll(-1,0)"}},
    {"insideTheDeadZone_nothing", 7, -7, false, 0.1, {}},
    // A stalled stream is paced for 0.1 s at most.
    {"longGap_heldAtTheLongestStep", 0, 40, false, 2.0, {"Scroll(-240,0)", "Scroll(-240,0)"}},
};

INSTANTIATE_TEST_SUITE_P(Tilts, FingerRulesScroll, testing::ValuesIn(kScrollCases),
                         [](const testing::TestParamInfo<ScrollCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(FingerRules, scroll_followsTheFittedCentreAndTheMapsSpeeds) {
  Feel geometry;  // classic, with fitted values of its own
  geometry.centreY = 10;
  geometry.reachDown = 30;
  FingerMap map = MapOf({{3, FingerAction::kScroll}});
  map.scrollSlowest = 2;
  map.scrollFastest = 50;
  Use(map, geometry);
  Pass(kOpen);
  glove.angle[1] = 10;
  Pass({0, 0, 41, 0, 0}, 0);
  EXPECT_THAT(Pass({0, 0, 41, 0, 0}, 0.1), IsEmpty()) << "level at the centre";
  glove.angle[1] = 40;  // 30 from the centre: the reach, 50 lines a second
  EXPECT_THAT(Pass({0, 0, 41, 0, 0}, 0.1), ElementsAre("Scroll(-600,0)"));
}

TEST_F(FingerRules, scroll_movesAgainOnceTheFingerOpens) {
  Use(MapOf({{3, FingerAction::kScroll}}));
  Pass(kOpen);
  glove.angle[1] = 90;
  EXPECT_THAT(Pass(kOpen), ElementsAre("Move(0,10)"));
  EXPECT_THAT(Pass({0, 0, 41, 0, 0}, 0), IsEmpty());
  EXPECT_TRUE(rules.scrolling());
  EXPECT_THAT(Pass({0, 0, 36, 0, 0}, 0.1), ElementsAre("Scroll(-240,0)"));
  EXPECT_THAT(Pass({0, 0, 34, 0, 0}, 0.1), ElementsAre("Move(0,10)"));
  EXPECT_FALSE(rules.scrolling());
}

// --- The pause finger ---

class FingerRulesPause : public FingerRules {
 protected:
  FingerRulesPause() {
    Use(MapOf({{5, FingerAction::kPause}}));
    Pass(kOpen);
  }

  // Passes of 1/8 s with the pause finger at `flex`, on a running or paused run; the number of
  // passes after which the run was asked to toggle (0: never).
  int HoldFor(int passes, float flex, bool paused) {
    int toggledAt = 0;
    for (int i = 1; i <= passes; ++i) {
      glove.flex[4] = flex;
      if (paused)
        rules.WatchPause(glove, 0.125);
      else
        Pass({0, 0, 0, 0, flex}, 0.125);
      if (rules.TakePauseToggle() && toggledAt == 0) toggledAt = i;
    }
    return toggledAt;
  }
};

TEST_F(FingerRulesPause, heldOneAndAHalfSeconds_asksOnce) {
  // The bend, then twelve eighths of a second.
  EXPECT_EQ(HoldFor(40, 41, false), 13);
  EXPECT_EQ(HoldFor(1, 0, false), 0);
  EXPECT_EQ(HoldFor(12, 41, false), 0) << "bent again, not yet 1.5 s";
  EXPECT_EQ(HoldFor(1, 41, false), 1);
}

TEST_F(FingerRulesPause, openedEarly_asksNothing) {
  EXPECT_EQ(HoldFor(12, 41, false), 0);
  EXPECT_EQ(HoldFor(1, 20, false), 0);
  EXPECT_EQ(HoldFor(12, 41, false), 0);
}

TEST_F(FingerRulesPause, fingerStillHeldAfterThePause_mustOpenBeforeItResumes) {
  ASSERT_EQ(HoldFor(13, 41, false), 13);
  rules.ReleaseHeld();  // the run pauses
  EXPECT_EQ(HoldFor(40, 41, true), 0) << "the bend that paused does not resume";
  EXPECT_EQ(HoldFor(1, 0, true), 0);
  EXPECT_EQ(HoldFor(13, 41, true), 13) << "a new bend, held, resumes";
  // Resumed with the finger still bent: nothing until the hand is open, then a new hold.
  EXPECT_EQ(HoldFor(40, 41, false), 0);
  EXPECT_EQ(HoldFor(1, 0, false), 0);
  EXPECT_EQ(HoldFor(13, 41, false), 13);
}

TEST_F(FingerRulesPause, withoutAMap_nothingIsWatched) {
  rules.SetFingers(FingerMap(), Feel());
  rules.Start();
  EXPECT_EQ(HoldFor(40, 90, true), 0);
  EXPECT_EQ(HoldFor(40, 90, false), 0);
}

}  // namespace
