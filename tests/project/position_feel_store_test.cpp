// The position way in feel.ini: its way and its steadying read back as saved, the steadying's
// keys written only where they mean something, and a stored value out of range or not a
// number making the glove classic with the reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/init.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pointer/feel_store.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PositionFeelFile : public testing::Test {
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

TEST_F(PositionFeelFile, wayAndSteadyingReadBackAsSaved) {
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
TEST_F(PositionFeelFile, otherWaysWithDefaultSteadying_writeNoSteadyingKeys) {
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

TEST_F(PositionFeelFile, storedValueOutOfOrder_movesClassicWithTheReason) {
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
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string problem;
    const Feel feel = store.FeelOf(c.id, &problem);
    EXPECT_EQ(problem, *c.problem
                           ? "glove " + std::to_string(c.id) + " in " + file + ": " + c.problem
                           : std::string());
    EXPECT_EQ(feel.position(), c.position);
  }
}

}  // namespace
