// The feel store on real files in a config home of the test's own: what a run reads, what a
// save keeps of the other gloves, and an entry or a file that cannot be read.
#include "pointer/feel_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/init.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FeelFile : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(wxInitialize()); }
  void TearDown() override { wxUninitialize(); }

  void Write(const std::string& text) {
    fs::create_directories(home.configFolder());
    std::ofstream(FeelStore::FileName(), std::ios::binary) << text;
  }

  testing_support::TempDir temp;
  testing_support::IsolatedHome home{temp.path()};
};

Feel Fitted() {
  Feel feel;
  feel.way = Feel::Way::kFitted;
  return feel;
}

TEST_F(FeelFile, besideTheProjectFile_andEveryValueReadBackAsSaved) {
  EXPECT_EQ(FeelStore::FileName(), home.configFolder() + "/feel.ini");
  std::string problem = "unset";
  EXPECT_FALSE(ReadFeel(1, &problem).fitted()) << "no file: classic";
  EXPECT_EQ(problem, "");

  Feel feel = Fitted();
  feel.deadZone = 4.5;
  feel.reachLeft = 25;
  feel.reachRight = 61.25;
  feel.reachUp = 30;
  feel.reachDown = 70;
  feel.slowest = 3;
  feel.fastest = 1234.5;
  feel.curve = 0.75;
  feel.centreX = -12.3;
  feel.centreY = 7;
  std::string error;
  ASSERT_TRUE(SaveFeel(2, feel, error)) << error;
  const Feel back = ReadFeel(2, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(back.fitted());
  for (int v = 0; v < kFeelValues; ++v)
    EXPECT_EQ(FeelValueOf(back, static_cast<FeelValue>(v)),
              FeelValueOf(feel, static_cast<FeelValue>(v)))
        << FeelValueName(static_cast<FeelValue>(v));
  EXPECT_FALSE(ReadFeel(1).fitted()) << "another glove is still classic";

  feel.way = Feel::Way::kClassic;
  ASSERT_TRUE(SaveFeel(2, feel, error));
  FeelStore store;
  store.Load();
  EXPECT_FALSE(store.FeelOf(2).fitted());
  EXPECT_EQ(store.StoredFeelOf(2).reachRight, 61.25) << "classic keeps the values for later";
}

// A change to one glove keeps the others' groups as they were, with what a person wrote in
// them; removing a glove's group leaves the rest.
TEST_F(FeelFile, changingOneGlove_keepsTheOthers) {
  Write("# written by hand\n[1]\nway=fitted\nfastest=700\nnote=mine\n[9]\nway=classic\n");
  std::string error;
  ASSERT_TRUE(SaveFeel(5, Fitted(), error)) << error;
  const std::string text = ReadText(FeelStore::FileName());
  EXPECT_THAT(text, HasSubstr("# written by hand\n[1]\nway=fitted\nfastest=700\nnote=mine\n"));
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  EXPECT_THAT(store.Ids(), ElementsAre(1, 5, 9));
  EXPECT_EQ(store.FeelOf(1).fastest, 700);
  EXPECT_EQ(store.FeelOf(1).slowest, 10) << "what a group leaves out is the default";

  ASSERT_TRUE(ForgetFeel(1, error)) << error;
  ASSERT_TRUE(ForgetFeel(42, error)) << "a glove without a group";
  store.Load();
  EXPECT_THAT(store.Ids(), ElementsAre(5, 9));
  EXPECT_THAT(ReadText(FeelStore::FileName()), Not(HasSubstr("note=mine")));
}

// An entry that cannot be read, or that is out of range, makes only that glove classic, and
// says why; nothing throws or stops.
TEST_F(FeelFile, badEntries_makeThatGloveClassic_withTheReason) {
  Write(
      "[1]\nway=fitted\ndead_zone=eight\n"
      "[2]\nway=fitted\nfastest=9000\n"
      "[3]\nway=sideways\n"
      "[4]\nway=classic\ncurve=99\n"
      "[5]\nway=fitted\nreach_up=12\n");
  const std::string file = FeelStore::FileName();
  const struct {
    std::int32_t id;
    const char* problem;
  } cases[] = {
      {1, "dead_zone 'eight' is not a number"},
      {2, "fastest 9000 is out of range: give 10 to 5000 (the slowest to 5000)"},
      {3, "way 'sideways' is neither classic, fitted nor position"},
      {4, ""},  // classic anyway: its values do not matter to a run
      {5, ""},
  };
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string problem;
    const Feel feel = store.FeelOf(c.id, &problem);
    EXPECT_EQ(problem, *c.problem
                           ? "glove " + std::to_string(c.id) + " in " + file + ": " + c.problem
                           : std::string());
    EXPECT_EQ(feel.fitted(), c.id == 5);
  }
  EXPECT_EQ(store.FeelOf(5).reachUp, 12);
}

// A feel.ini that is there but cannot be read: every glove classic, with the reason, and no
// save goes over it.
TEST_F(FeelFile, unreadableFile_isNeverSavedOver) {
  fs::create_directories(FeelStore::FileName());  // a folder where the file should be
  FeelStore store;
  std::string error;
  EXPECT_EQ(store.Load(&error), platform::ReadResult::kFailed);
  EXPECT_THAT(error, HasSubstr(FeelStore::FileName()));
  std::string problem;
  EXPECT_FALSE(store.FeelOf(1, &problem).fitted());
  EXPECT_THAT(problem, HasSubstr("cannot read " + FeelStore::FileName()));

  EXPECT_FALSE(SaveFeel(1, Fitted(), error));
  EXPECT_THAT(error, HasSubstr("it is not saved over"));
  EXPECT_FALSE(ForgetFeel(1, error));
  EXPECT_TRUE(fs::is_directory(FeelStore::FileName()));
}

// A file that does not parse whole (by the parser's account, or bytes it would drop without a
// word) cannot be read: every glove moves classic with the reason, and no writer saves over it,
// since what was skipped would be lost; the good group before the damage is kept as it was.
TEST_F(FeelFile, damagedFile_cannotBeRead_andIsNeverSavedOver) {
  const std::string good = "[2]\nway=fitted\nfastest=700\n";
  const struct {
    const char* name;
    std::string text;
    const char* damage;
  } cases[] = {
      {"group written twice", "[1]\nway=fitted\n" + good + "[1]\nfastest=800\n",
       "line 6: group [1] was begun before, on line 1"},
      {"group path written twice", "[a/b]\n" + good + "[a//b]\n",
       "line 5: group [a/b] was begun before, on line 1"},
      {"group without its bracket", good + "\n[1\nway=fitted\n",
       "line 5: the group name has no closing ']'"},
      {"binary line",
       good + "\xff\xfe\x01"
              "binary\x9c\n[1]\nway=classic\n",
       "line 4 is not text"},
      {"NUL byte", good + std::string("[1]\nway=fit\0ted\n", 16), "line 5 is not text"},
      {"line without '='", good + "garbage line\n",
       "line 4: neither a group name in brackets nor a name = value"},
      {"text after a group name", "[2] and more\nway=fitted\n",
       "line 1: text after the group name"},
      {"value without a name", good + " = 5\n", "line 4: a value without a name"},
      {"quote inside a quoted value", good + "note=\"a\"b\"\n",
       "line 4: a '\"' inside a quoted value"},
      {"backslash at the end of a value", good + "note=a\\\n",
       "line 4: a '\\' at the end of the value"},
      {"value given twice", good + "fastest=900\n",
       "line 4: 'fastest' is given a second time in its group"},
  };
  const std::string file = FeelStore::FileName();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.text);
    FeelStore store;
    std::string error;
    EXPECT_EQ(store.Load(&error), platform::ReadResult::kFailed);
    EXPECT_TRUE(store.damaged());
    EXPECT_EQ(error, file + " cannot be read (" + c.damage + ")");
    std::string problem;
    EXPECT_FALSE(store.FeelOf(2, &problem).fitted());
    EXPECT_EQ(problem, error);
    std::string refusal;
    EXPECT_FALSE(ReadFeel(2, &refusal).fitted());
    EXPECT_EQ(refusal, error);

    FeelChange faster;
    faster.way = Feel::Way::kFitted;
    faster.Set(FeelValue::kFastest, 600);
    EXPECT_FALSE(SaveFeel(1, faster, error));
    EXPECT_EQ(error, file + " cannot be read (" + c.damage +
                         "); it is not saved over, so that the feel of the other gloves is kept: "
                         "fix the file or remove it");
    EXPECT_FALSE(ForgetFeel(2, error));
    EXPECT_FALSE(store.Save(error));
    EXPECT_THAT(error, HasSubstr("fix the file or remove it"));
    EXPECT_EQ(ReadText(file), c.text);
  }
}

// Each writer changes only what it was given, on the group as it is under the lock: a value set
// by another writer since this one read the file stays, and a check of the result refuses it.
TEST_F(FeelFile, change_setsOnlyTheValuesGiven_overTheGroupAsItIsNow) {
  Write("[1]\nway=fitted\nfastest=700\ncurve=1.5\n");
  FeelChange slower;
  slower.Set(FeelValue::kSlowest, 20);
  std::string error;
  Feel saved;
  ASSERT_TRUE(SaveFeel(1, slower, error, {}, &saved)) << error;
  EXPECT_TRUE(saved.fitted());
  FeelStore store;
  store.Load();
  EXPECT_EQ(store.FeelOf(1).fastest, 700);
  EXPECT_EQ(store.FeelOf(1).curve, 1.5);
  EXPECT_EQ(store.FeelOf(1).slowest, 20);

  const std::string before = ReadText(FeelStore::FileName());
  FeelChange steep;
  steep.Set(FeelValue::kCurve, 3);
  EXPECT_FALSE(SaveFeel(1, steep, error, [](const Feel& result) {
    return result.curve == 3 && result.fastest == 700 ? "refused" : "";
  }));
  EXPECT_EQ(error, "refused");
  EXPECT_EQ(ReadText(FeelStore::FileName()), before);
}

// The position way: its way and its steadying read back as saved; back to fitted, a changed
// steadying is kept for later.
TEST_F(FeelFile, positionWay_wayAndSteadyingReadBackAsSaved) {
  Feel feel;
  feel.way = Feel::Way::kPosition;
  feel.reachLeft = 33;
  feel.minCutoff = 0.75;
  feel.beta = 0.125;
  feel.still = 2.5;
  feel.clickHold = 220;
  std::string error;
  ASSERT_TRUE(SaveFeel(4, feel, error)) << error;
  EXPECT_THAT(ReadText(FeelStore::FileName()), HasSubstr("way=position\n"
                                                         "dead_zone=8\n"));
  std::string problem = "unset";
  const Feel back = ReadFeel(4, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(back.position());
  EXPECT_EQ(back.reachLeft, 33);
  for (int v = 0; v < kSteadyValues; ++v)
    EXPECT_EQ(SteadyValueOf(back, static_cast<SteadyValue>(v)),
              SteadyValueOf(feel, static_cast<SteadyValue>(v)))
        << SteadyValueName(static_cast<SteadyValue>(v));

  // Back to fitted: the steadying changed from its defaults is kept for later.
  FeelChange fitted;
  fitted.way = Feel::Way::kFitted;
  ASSERT_TRUE(SaveFeel(4, fitted, error)) << error;
  FeelStore store;
  store.Load();
  EXPECT_TRUE(store.FeelOf(4).fitted());
  EXPECT_EQ(store.StoredFeelOf(4).clickHold, 220);
}

// A classic or fitted glove whose steadying was never changed is written as it was before the
// position way: no keys it does not use.
TEST_F(FeelFile, otherWaysWithDefaultSteadying_writeNoSteadyingKeys) {
  for (Feel::Way way : {Feel::Way::kClassic, Feel::Way::kFitted}) {
    Feel feel;
    feel.way = way;
    std::string error;
    ASSERT_TRUE(SaveFeel(1, feel, error)) << error;
    const std::string text = ReadText(FeelStore::FileName());
    for (const char* key : {"min_cutoff", "beta", "still", "click_hold"})
      EXPECT_THAT(text, Not(HasSubstr(key)));
  }
}

// A steadying value out of range or not a number makes the glove classic with the reason.
TEST_F(FeelFile, positionWay_storedValueOutOfOrder_movesClassicWithTheReason) {
  Write(
      "[1]\nway=position\nstill=12\n"
      "[2]\nway=position\nclick_hold=soon\n"
      "[3]\nway=position\nmin_cutoff=0\nbeta=0\nstill=0\nclick_hold=0\n"
      "[4]\nway=fitted\nbeta=99\n");
  const std::string file = FeelStore::FileName();
  const struct {
    std::int32_t id;
    const char* problem;
    bool position;
  } cases[] = {
      {1, "still 12 is out of range: give 0 to 10", false},
      {2, "click_hold 'soon' is not a number", false},
      {3, "", true},  // every steadying off
      {4, "beta 99 is out of range: give 0 to 10", false},
  };
  const auto where = [&](std::int32_t id) {
    return "glove " + std::to_string(id) + " in " + file + ": ";
  };
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(store.FeelOf(c.id, &problem).position(), c.position) << c.id;
    EXPECT_EQ(problem, *c.problem ? where(c.id) + c.problem : std::string()) << c.id;
  }
}

}  // namespace

namespace {

// A map entry that cannot be read, or a speed out of range, leaves the glove the classic
// fingers and says why; a map that is off keeps them whatever its entries say.
TEST_F(FeelFile, badFingerEntries_leaveTheClassicFingers_withTheReason) {
  const struct {
    const char* entries;
    const char* problem;  // empty: the map is used
  } cases[] = {
      {"fingers=map\nfinger3=scroll\n", ""},
      {"fingers=classic\nfinger3=paste\n", ""},
      {"fingers=maybe\n", "fingers 'maybe' is neither map nor classic"},
      {"fingers=map\nfinger5=paste\n", "finger5 'paste' is not one of left, right"},
      {"fingers=map\nscroll_slowest=fast\n", "scroll_slowest 'fast' is not a number"},
      {"fingers=map\nscroll_slowest=0\n", "scroll slowest 0 is out of range: give 0.1 to 100"},
      {"fingers=map\nscroll_slowest=30\nscroll_fastest=20\n",
       "scroll fastest 20 is out of range: give 30 to 200"},
      {"fingers=map\nscroll_reverse=yes\n", "scroll_reverse 'yes' is neither on nor off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    Write(std::string("[4]\n") + c.entries);
    FeelStore store;
    store.Load();
    std::string problem;
    const FingerMap map = store.FingersOf(4, &problem);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_FALSE(map.on);
      EXPECT_THAT(problem, HasSubstr("glove 4 in " + FeelStore::FileName() + ": " + c.problem));
    }
  }
}

}  // namespace
