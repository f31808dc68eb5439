// Writers of the project file that run at once, in processes of their own, each through the
// locked edit: none undoes another's change, and one that cannot get the lock says so.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Two folders whose feel.ini (or zervo.ini) is a link to one shared file: both writers change
// that file, so both take the one lock beside it.
TEST_F(LockedEditTest, linksToOneFile_shareTheLockBesideIt) {
  namespace fs = std::filesystem;
  const std::string shared = temp_.File("dotfiles/feel.ini");
  fs::create_directories(temp_.File("dotfiles"));
  fs::create_directories(temp_.File("a"));
  fs::create_directories(temp_.File("b"));
  fs::create_symlink("../dotfiles/feel.ini", temp_.File("a/feel.ini"));
  fs::create_symlink(shared, temp_.File("b/feel.ini"));
  EXPECT_EQ(platform::LockPathFor(temp_.File("a/feel.ini")),
            temp_.File("a/../dotfiles/feel.ini.lock"));

  platform::FileLock first;
  ASSERT_TRUE(first.Acquire(platform::LockPathFor(temp_.File("a/feel.ini")), 0, nullptr));
  const LockedEdit second = EditFileLocked(
      temp_.File("b/feel.ini"), [](std::vector<std::uint8_t>& bytes) { return bytes = {1}, true; },
      200);
  EXPECT_EQ(second.outcome, LockedEdit::kBusy) << second.error;
  EXPECT_FALSE(fs::exists(shared)) << "written while the other writer held the file's lock";
  EXPECT_FALSE(fs::exists(temp_.File("b/feel.ini.lock")));
  first.Release();
  EXPECT_TRUE(EditFileLocked(temp_.File("b/feel.ini"), [](std::vector<std::uint8_t>& bytes) {
                return bytes = {1}, true;
              }).saved());
}

// What can stand in the lock file's place. flock needs no write access, so a lock file that
// may only be read (left by a run as another user, or made read-only) is taken all the same; a
// folder or a link to nowhere cannot be locked at all, and the edit says so with the lock's
// path, the system's reason and the fix, never as a full disk. As root a mode 0444 file opens
// for writing anyway: the case of a lock file that belongs to root runs as the user nobody.
TEST_F(LockedEditTest, whatStandsInTheLocksPlace_takenOrRefusedWithTheFix) {
  namespace fs = std::filesystem;
  const std::string lockPath = platform::LockPathFor(Project::FileName());
  fs::create_directories(home_.configFolder());
  struct Case {
    const char* name;
    std::function<void()> make;
    bool asNobody;
    LockedEdit::Outcome outcome;
    std::string reason;
  };
  const bool root = geteuid() == 0;
  const Case cases[] = {
      {"a lock file of mode 0444",
       [&] {
         std::ofstream(lockPath).put('\n');
         chmod(lockPath.c_str(), 0444);
       },
       false, LockedEdit::kSaved, ""},
      {"a lock file of root's, mode 0644",
       [&] {
         std::ofstream(lockPath).put('\n');
         chmod(lockPath.c_str(), 0644);
       },
       root, LockedEdit::kSaved, ""},
      {"a folder", [&] { fs::create_directories(lockPath + "/inside"); }, false,
       LockedEdit::kNoLock, std::strerror(EISDIR)},
      {"a link to nowhere",
       [&] { fs::create_symlink(temp_.File("gone/zervo.ini.lock"), lockPath); }, false,
       LockedEdit::kNoLock, std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(lockPath);
    fs::remove(Project::FileName());
    c.make();
    if (c.asNobody) {
      // nobody may write the folder and the project file, but not the lock file.
      for (const std::string& folder : {temp_.path(), temp_.File("config")})
        chmod(folder.c_str(), 0755);
      chmod(home_.configFolder().c_str(), 0777);
    }
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = InChild([&] {
      if (c.asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        return 100;
      RecordingMessages messages;
      Project project(messages);
      const LockedEdit edit = project.Edit([](Project& p) { return p.AddGlove("g", 1, 0), true; });
      const std::string said = edit.error + "|" + std::to_string(messages.shown.size());
      if (write(pipeFds[1], said.data(), said.size()) < 0) return 101;
      return static_cast<int>(edit.outcome);
    });
    close(pipeFds[1]);
    std::string said(4096, '\0');
    const ssize_t got = read(pipeFds[0], &said[0], said.size());
    said.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    close(pipeFds[0]);
    EXPECT_EQ(ExitCode(child), static_cast<int>(c.outcome)) << said;
    EXPECT_EQ(fs::exists(Project::FileName()), c.outcome == LockedEdit::kSaved);
    if (c.outcome == LockedEdit::kSaved) continue;
    EXPECT_NE(said.find("cannot take the lock " + lockPath), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_NE(said.find("remove it"), std::string::npos) << said;
    EXPECT_NE(said.find("|0"), std::string::npos) << "the store showed a message: " << said;
  }
}

// A damaged project file (cut short here) is kept whole beside it before the first save over
// it; a later save, over a file that is whole again, keeps no new copy, and an earlier copy of
// other bytes is never written over.
TEST_F(LockedEditTest, saveOverDamagedFile_keepsItsBytesBesideItFirst) {
  namespace fs = std::filesystem;
  Project two(messages_);
  ASSERT_TRUE(
      two.Edit([](Project& p) { return p.AddGlove("one", 1, 0), p.AddGlove("two", 2, 1), true; })
          .saved());
  std::vector<std::uint8_t> cut;
  ASSERT_EQ(platform::ReadFileBytes(Project::FileName(), cut), platform::ReadResult::kWhole);
  cut.resize(4 + 60 + 10);  // the first glove's entry ("one") and 10 bytes of the second
  std::string error;
  ASSERT_TRUE(platform::ReplaceFileBytes(Project::FileName(), cut, &error)) << error;

  Project project(messages_);
  const Project::FileState state = project.Load();
  EXPECT_TRUE(state.damaged);
  EXPECT_EQ(project.gloves.size(), 1u);
  EXPECT_EQ(Project::DamagedText(1), Project::FileName() +
                                         " is damaged; only the 1 glove before the damage were "
                                         "read, and a change saves only those (the whole file "
                                         "is kept as " +
                                         Project::DamagedCopyName() + " first)");

  // An earlier copy of other bytes is in the way: nothing is saved, and it says why.
  ASSERT_TRUE(platform::ReplaceFileBytes(Project::DamagedCopyName(), {7}, &error)) << error;
  LockedEdit edit = project.Edit([](Project& p) { return p.AddGlove("new", 3, 0), true; });
  EXPECT_EQ(edit.outcome, LockedEdit::kNotWritten);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_NE(messages_.shown[0].find("move " + Project::DamagedCopyName() + " away"),
            std::string::npos)
      << messages_.shown[0];
  std::vector<std::uint8_t> now;
  platform::ReadFileBytes(Project::FileName(), now);
  EXPECT_EQ(now, cut);

  fs::remove(Project::DamagedCopyName());
  edit = project.Edit([](Project& p) { return p.AddGlove("new", 3, 0), true; });
  ASSERT_TRUE(edit.saved()) << edit.error;
  std::vector<std::uint8_t> copy;
  ASSERT_EQ(platform::ReadFileBytes(Project::DamagedCopyName(), copy),
            platform::ReadResult::kWhole);
  EXPECT_EQ(copy, cut);
  EXPECT_FALSE(project.Load().damaged);

  ASSERT_TRUE(project.Edit([](Project& p) { return p.RemoveGlove(1); }).saved());
  platform::ReadFileBytes(Project::DamagedCopyName(), copy);
  EXPECT_EQ(copy, cut) << "the copy of the damaged file was written over";
}

}  // namespace
