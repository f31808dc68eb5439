// Writers of the project file that run at once, in processes of their own, each through the
// locked edit: none undoes another's change, and one that cannot get the lock says so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "glove/locked_edit.h"
#include "glove/project.h"
#include "platform/file_lock.h"
#include "tests/project/recording_messages.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RecordingMessages;

class LockedEditTest : public ::testing::Test {
 protected:
  testing_support::TempDir temp_;
  testing_support::IsolatedHome home_{temp_.path()};
  RecordingMessages messages_;

  Project Loaded() {
    Project project(messages_);
    project.Load();
    return project;
  }
};

// Runs `body` in a child process; returns its pid.
template <typename Body>
pid_t InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  return child;
}

int ExitCode(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(LockedEditTest, projectEdit_keepsGloveAddedByAnotherWriterSinceLoad) {
  Project window(messages_);
  ASSERT_TRUE(window.Edit([](Project& p) { return p.AddGlove("A", 1, 0), true; }).saved());
  window.current = &window.gloves[0];

  // Another program adds B; the window's copy still holds A only.
  Project tool(messages_);
  ASSERT_TRUE(tool.Edit([](Project& p) { return p.AddGlove("B", 2, 1), true; }).saved());
  ASSERT_EQ(window.gloves.size(), 1u);

  // The window adds C: it gets the next id after B's, and B stays.
  std::int32_t added = 0;
  ASSERT_TRUE(
      window.Edit([&](Project& p) { return added = p.AddGlove("C", 3, 0).id, true; }).saved());
  EXPECT_EQ(added, 3);
  ASSERT_NE(window.current, nullptr);
  EXPECT_EQ(window.current->label, "A") << "the selection follows its glove's id";

  Project after = Loaded();
  ASSERT_EQ(after.gloves.size(), 3u);
  EXPECT_EQ(after.gloves[1].label, "B");
  EXPECT_EQ(after.gloves[1].id, 2);
  EXPECT_EQ(Project::Serialize(after.gloves), Project::Serialize(window.gloves));

  // The window removes A: B and C stay, byte for byte as they were written.
  ASSERT_TRUE(window.Edit([](Project& p) { return p.RemoveGlove(1); }).saved());
  EXPECT_EQ(window.current, nullptr);
  Project last = Loaded();
  ASSERT_EQ(last.gloves.size(), 2u);
  EXPECT_EQ(last.gloves[0].label, "B");
  EXPECT_EQ(last.gloves[1].label, "C");

  // A declined change writes nothing but still shows the file as it is.
  const auto before = std::filesystem::last_write_time(Project::FileName());
  EXPECT_EQ(window.Edit([](Project& p) { return p.RemoveGlove(99); }).outcome,
            LockedEdit::kDeclined);
  EXPECT_EQ(std::filesystem::last_write_time(Project::FileName()), before);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(LockedEditTest, manyWritersAtOnce_everyAddedGloveIsInTheFile) {
  constexpr int kWriters = 8, kEach = 12;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    children.push_back(InChild([w] {
      RecordingMessages messages;
      Project project(messages);
      for (int i = 0; i < kEach; ++i) {
        const std::string label = "w" + std::to_string(w) + "-" + std::to_string(i);
        // Under a loaded machine a writer may find the lock taken for all of its wait: that is
        // reported as busy, never as a save, and the writer tries again as a user would.
        LockedEdit edit;
        for (int attempt = 0; attempt < 5; ++attempt) {
          edit = project.Edit([&](Project& p) { return p.AddGlove(label, 1, 0), true; });
          if (edit.outcome != LockedEdit::kBusy) break;
        }
        if (!edit.saved()) return 1;
      }
      return 0;
    }));
  }
  for (pid_t child : children) EXPECT_EQ(ExitCode(child), 0);

  Project after = Loaded();
  std::set<std::string> labels;
  std::set<std::int32_t> ids;
  for (std::size_t i = 0; i < after.gloves.size(); ++i) {
    labels.insert(after.gloves[i].label);
    ids.insert(after.gloves[i].id);
  }
  EXPECT_EQ(after.gloves.size(), static_cast<std::size_t>(kWriters * kEach));
  EXPECT_EQ(labels.size(), static_cast<std::size_t>(kWriters * kEach)) << "a glove was lost";
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kWriters * kEach)) << "two gloves share an id";
}

TEST_F(LockedEditTest, lockHeldElsewhere_waitsThenReportsBusyAndWritesNothing) {
  const std::string lockPath = platform::LockPathFor(Project::FileName());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = InChild([&] {
    platform::FileLock lock;
    if (!lock.Acquire(lockPath, 0, nullptr)) return 1;
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1) return 2;
    usleep(1500 * 1000);
    return 0;
  });
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);

  // A short wait runs out while the other process holds the lock.
  const auto start = std::chrono::steady_clock::now();
  Project project(messages_);
  const LockedEdit busy = EditFileLocked(
      Project::FileName(), [](std::vector<std::uint8_t>&) { return true; }, 200);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(busy.outcome, LockedEdit::kBusy);
  EXPECT_NE(busy.error.find(lockPath), std::string::npos) << busy.error;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(Project::FileName()));

  // The default wait outlasts the holder: the edit goes through once it lets go.
  EXPECT_TRUE(project.Edit([](Project& p) { return p.AddGlove("late", 1, 0), true; }).saved());
  EXPECT_EQ(ExitCode(holder), 0);
  EXPECT_EQ(Loaded().gloves.size(), 1u);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(LockedEditTest, fileThereButUnreadable_isNotSavedOverAndGlovesStay) {
  Project project(messages_);
  project.AddGlove("kept in memory", 1, 0);
  std::filesystem::create_directories(Project::FileName());  // a folder where the file should be
  const LockedEdit edit = project.Edit([](Project& p) { return p.AddGlove("new", 2, 0), true; });
  EXPECT_EQ(edit.outcome, LockedEdit::kUnreadable);
  EXPECT_FALSE(edit.error.empty());
  ASSERT_EQ(project.gloves.size(), 1u);
  EXPECT_EQ(project.gloves[0].label, "kept in memory");
  EXPECT_TRUE(std::filesystem::is_directory(Project::FileName()));
}

}  // namespace
