// The project store's editing side: identifiers, lookups, removal and the owning array.
#include <gtest/gtest.h>
#include <wx/debug.h>

#include <limits>

#include "glove/project.h"
#include "tests/project/recording_messages.h"

namespace {

// Exercises a project purely in memory: giving out identifiers, finding and removing gloves,
// stopping them, and refusing a bad index. Tests add gloves through AddGlove and then overwrite
// the id through the returned reference, which is how duplicates and extreme values get in. The
// current pointer is watched throughout removal, since it refers to a record the list owns. The
// last test works on the list alone, with a temporary wxWidgets assertion handler that records
// into a global.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct IdCase {
  const char* name;
  std::vector<std::int32_t> ids;
  std::int32_t next;
};

class ProjectNextId : public ::testing::TestWithParam<IdCase> {};

TEST_P(ProjectNextId, oneMoreThanLargestAndAtLeastOne) {
  testing_support::RecordingMessages messages;
  Project project(messages);
  // AddGlove picks an id of its own, which is overwritten at once, so the list ends up with
  // exactly the ids of the case.
  for (std::int32_t id : GetParam().ids) project.AddGlove("g", 1, 0).id = id;
  // Asking for the next id does not reserve it, so the glove added right after must receive the
  // same number.
  EXPECT_EQ(project.NextId(), GetParam().next);
  EXPECT_EQ(project.AddGlove("new", 2, 1).id, GetParam().next);
}

// For {-5}, one more than the largest would be -4, so the result is raised to 1. With kMax in the
// list the addition would overflow; {1, kMax, 2} gives 3, the lowest positive id not in use.
INSTANTIATE_TEST_SUITE_P(
    Ids, ProjectNextId,
    ::testing::Values(IdCase{"none", {}, 1}, IdCase{"threeAndSeven", {3, 7}, 8},
                      IdCase{"sevenAndThree", {7, 3}, 8}, IdCase{"zero", {0}, 1},
                      IdCase{"negative", {-5}, 1}, IdCase{"duplicates", {2, 2}, 3},
                      IdCase{"mixed", {-1, 4, 0, 2}, 5},
                      // No identifier above the largest: the smallest free one keeps them unique.
                      IdCase{"largestPossible", {kMax}, 1},
                      IdCase{"largestPossibleAndLow", {1, kMax, 2}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectAddGlove, setsIdentityResetsAndAppends) {
  testing_support::RecordingMessages messages;
  Project project(messages);
  DataGlove& first = project.AddGlove("Right glove", 3, 0);
  DataGlove& second = project.AddGlove("Left glove", 12, 1);
  ASSERT_EQ(project.gloves.size(), 2u);
  // The first reference was taken before the second glove was added and must still refer to the
  // stored record, so growing the list may not move existing gloves.
  EXPECT_EQ(&project.gloves[0], &first);
  EXPECT_EQ(&project.gloves[1], &second);
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(second.id, 2);
  EXPECT_EQ(second.label, "Left glove");
  EXPECT_EQ(second.comport, 12);
  EXPECT_EQ(second.type, 1);
  EXPECT_EQ(second.fmin[0], 0);
  EXPECT_EQ(second.fmax[4], 1024);
  EXPECT_EQ(second.window, 10);
}

// Gloves with these ids, labelled by position.
class ProjectLookup : public ::testing::Test {
 protected:
  // The label records the original position, so two gloves with the same id can still be told
  // apart after a removal: in {4, 9, 4, 7} the second 4 is "g2".
  void Fill(const std::vector<std::int32_t>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i)
      project.AddGlove("g" + std::to_string(i), 1, 0).id = ids[i];
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < project.gloves.size(); ++i)
      labels.push_back(project.gloves[i].label);
    return labels;
  }
  testing_support::RecordingMessages messages;
  Project project{messages};
};

TEST_F(ProjectLookup, getGlove_givesTheStoredRecordOfTheFirstMatch) {
  Fill({4, 9, 4, -2});
  EXPECT_EQ(project.GetGlove(4), &project.gloves[0]);
  EXPECT_EQ(project.GetGlove(9), &project.gloves[1]);
  EXPECT_EQ(project.GetGlove(-2), &project.gloves[3]);
  EXPECT_EQ(project.GetGlove(5), nullptr);
  EXPECT_EQ(project.GetGlove(0), nullptr);
  project.GetGlove(9)->comport = 6;  // not a copy
  EXPECT_EQ(project.gloves[1].comport, 6);
}

TEST_F(ProjectLookup, removeGlove_removesFirstMatchOnlyAndKeepsOrder) {
  Fill({4, 9, 4, 7});
  EXPECT_TRUE(project.RemoveGlove(4));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"g1", "g2", "g3"}));
  EXPECT_FALSE(project.RemoveGlove(5));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"g1", "g2", "g3"}));
  EXPECT_TRUE(project.RemoveGlove(4));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"g1", "g3"}));
  EXPECT_FALSE(project.RemoveGlove(4));
}

TEST_F(ProjectLookup, removeOrClear_dropsCurrentOnlyWhenItsGloveGoes) {
  Fill({1, 2, 3});
  project.current = project.GetGlove(2);
  // Removing a different glove must leave current on the same record, even though the list
  // changes. Removing glove 2 itself has to null the pointer before it can dangle.
  EXPECT_TRUE(project.RemoveGlove(3));
  EXPECT_EQ(project.current, project.GetGlove(2));
  EXPECT_TRUE(project.RemoveGlove(2));
  EXPECT_EQ(project.current, nullptr);
  project.current = project.GetGlove(1);
  project.Clear();
  EXPECT_TRUE(project.gloves.empty());
  EXPECT_EQ(project.current, nullptr);
}

TEST_F(ProjectLookup, stopAll_clearsSamplingOfEveryGlove) {
  Fill({1, 2, 3});
  for (std::size_t i = 0; i < project.gloves.size(); ++i) project.gloves[i].sampling = true;
  project.StopAll();
  for (std::size_t i = 0; i < project.gloves.size(); ++i) EXPECT_FALSE(project.gloves[i].sampling);
}

struct Assertion {
  int count = 0;
  std::string condition, message;
};
// An assertion handler is a plain function with no argument for user data, so it finds its record
// through this global. It must be set before the handler is installed, because RecordAssertion
// uses it without a null check.
Assertion* g_assertion = nullptr;

void RecordAssertion(const wxString&, int, const wxString&, const wxString& cond,
                     const wxString& msg) {
  ++g_assertion->count;
  g_assertion->condition = std::string(cond.utf8_str());
  g_assertion->message = std::string(msg.utf8_str());
}

TEST(DataGlovesRemoveAt, badIndex_reportsTheAssertionAndRemovesNothing) {
  DataGloves gloves;
  for (int i = 0; i < 2; ++i) {
    gloves.Add(std::make_unique<DataGlove>());
    gloves[i].id = i + 1;
  }
  Assertion seen;
  g_assertion = &seen;
  const wxAssertHandler_t previous = wxSetAssertHandler(RecordAssertion);
  // The indexes are the one just past the end, one far beyond it, and the largest value of the
  // type, which would wrap to 0 if 1 were added to it.
  for (std::size_t bad : {std::size_t{2}, std::size_t{1000}, static_cast<std::size_t>(-1)})
    gloves.RemoveAt(bad);
  // The previous handler returns before the pointer is cleared, so no assertion can reach
  // RecordAssertion while the pointer is null.
  wxSetAssertHandler(previous);
  g_assertion = nullptr;

  EXPECT_EQ(seen.count, 3);
  EXPECT_EQ(seen.condition, "uiIndex < size()");
  EXPECT_EQ(seen.message, "bad index in DataGloves::RemoveAt()");
  ASSERT_EQ(gloves.size(), 2u);
  EXPECT_EQ(gloves[0].id, 1);
  EXPECT_EQ(gloves[1].id, 2);

  // A valid index still works after the refused ones, and it removes the last glove only.
  gloves.RemoveAt(1);
  ASSERT_EQ(gloves.size(), 1u);
  EXPECT_EQ(gloves[0].id, 1);
}

}  // namespace
