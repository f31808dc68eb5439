// A glove's feel saved only for the glove it was begun for: one removed meanwhile, or whose id
// went to another glove, gets nothing, and the file stays as it was.
#include "setup/glove_feel_save.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <filesystem>
#include <fstream>

#include "glove/project.h"
#include "platform/file.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds a glove from the four fields the cases vary; everything else keeps DataGlove's defaults.
DataGlove Glove(std::int32_t id, const std::string& label, std::int32_t port, std::int32_t type) {
  DataGlove glove;
  glove.id = id;
  glove.label = label;
  glove.comport = port;
  glove.type = type;
  return glove;
}

// Replaces the whole project file, so each case starts with just the gloves it lists. Each one is
// copied into its own heap object, because the collection takes ownership. A failed ASSERT here
// returns from this helper only, and the test goes on.
void WriteProject(const std::vector<DataGlove>& gloves) {
  DataGloves all;
  for (const DataGlove& glove : gloves) all.Add(std::make_unique<DataGlove>(glove));
  std::string error;
  ASSERT_TRUE(platform::ReplaceFileBytes(Project::FileName(), Project::Serialize(all), &error))
      << error;
}

TEST(GloveFeelSave, onlyWhileTheGloveItBeganWithIsInTheProjectFile) {
  ASSERT_TRUE(wxInitialize());
  testing_support::TempDir temp;
  testing_support::IsolatedHome home{temp.path()};
  std::filesystem::create_directories(home.configFolder());
  // Each "replaced" case below keeps id 2 and changes exactly one of label, port and type from
  // this glove.
  const DataGlove began = Glove(2, "left hand", 3, 1);
  FeelChange fitted;
  fitted.way = Feel::Way::kFitted;
  fitted.Set(FeelValue::kCentreX, 4);

  const struct {
    const char* name;
    std::vector<DataGlove> project;
    // Empty when the save must succeed, otherwise how the refusal must begin.
    const char* error;
  } cases[] = {
      {"still there", {Glove(1, "right", 2, 0), began}, ""},
      {"removed",
       {Glove(1, "right", 2, 0)},
       "glove 2 was removed meanwhile; its feel was not saved"},
      {"another label", {Glove(2, "new glove", 3, 1)}, "glove 2 was replaced meanwhile"},
      {"another port", {Glove(2, "left hand", 4, 1)}, "glove 2 was replaced meanwhile"},
      {"another hand", {Glove(2, "left hand", 3, 0)}, "glove 2 was replaced meanwhile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case writes this file, which would otherwise make the existence check fail for the
    // refused cases after it.
    std::filesystem::remove(FeelStore::FileName());
    WriteProject(c.project);
    std::string error;
    EXPECT_EQ(setup::SaveGloveFeel(began, fitted, error), *c.error == '\0');
    // Only the opening is compared, so the message may go on after it.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    EXPECT_EQ(std::filesystem::exists(FeelStore::FileName()), *c.error == '\0');
  }
  wxUninitialize();
}

}  // namespace
