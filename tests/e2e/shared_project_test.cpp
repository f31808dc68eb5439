// The running program and the other writers of its project file: a glove added by zervo-project
// after trevani started (as at login) is started by its id from a later `trevani`, with no box,
// and the run takes the ranges on disk at its start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "glove/project.h"
#include "tests/e2e/linked_glove.h"
#include "tests/e2e/session.h"
#include "tests/e2e/session_bus.h"
#include "tools/sim/sim_glove.h"

namespace {

using testing::ElementsAre;

class RunningProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(e2e::OpenLinkedGlove(3, glove_));
    session_.WriteProject({{"at login", 0, 8}, {"second", 1, 9}});  // ids 1 and 2
  }

  // zervo-project with `args`, to its end; its exit code.
  int ZervoProject(const std::vector<std::string>& args) {
    e2e::Program tool(e2e::InstalledProgram("zervo-project"), args,
                      session_.folder().File("zervo-project-stderr"));
    const std::optional<int> code = tool.Wait(20000);
    EXPECT_TRUE(code) << tool.Stderr();
    return code.value_or(-1);
  }

  e2e::Session session_;
  e2e::SessionBus bus_{session_.folder().path()};
  std::unique_ptr<sim::SimGlove> glove_;
};

TEST_F(RunningProgram, gloveAddedAfterItStarted_startsByIdWithoutABox) {
  session_.Start();
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  ASSERT_EQ(bus_.AwaitState("idle"), "idle");

  ASSERT_EQ(ZervoProject({"add", "added later", "--port", "3", "--hand", "right"}), 0);
  const e2e::Outcome second = session_.RunSecond({"--start", "3"});
  EXPECT_EQ(second.exitCode, 0) << second.stderrText;
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000)) << session_.program().Stderr();
  EXPECT_THAT(glove_->commands(), ElementsAre(sim::Command::Start));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  EXPECT_TRUE(session_.WindowsNamed("^$", 0).empty()) << "no box (\"No glove with id 3\")";

  EXPECT_TRUE(bus_.Call("Stop"));
  EXPECT_EQ(bus_.AwaitState("idle"), "idle");
  // A glove removed meanwhile is not selected: the running program looks at the file first,
  // and the second program says so.
  ASSERT_EQ(ZervoProject({"remove", "2"}), 0);
  const e2e::Outcome gone = session_.RunSecond({"--glove", "2"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_THAT(gone.stderrText, testing::HasSubstr("No glove with id 2"));
  EXPECT_TRUE(session_.WindowsNamed("^$", 0).empty()) << "no box";
}

}  // namespace
