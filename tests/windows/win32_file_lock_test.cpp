// The project file's lock on Windows (LockFileEx on the lock file beside zervo.ini in the
// Windows directory): a second holder waits and is told it is busy, and writers at once lose no
// glove.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "glove/locked_edit.h"
#include "glove/project.h"
#include "platform/file_lock.h"
#include "platform/messages.h"

namespace {

// Counts messages instead of showing them, so a test can assert that none came.
class NoMessages : public platform::Messages {
 public:
  void Show(const wxString&) override { ++shown; }
  int shown = 0;
};

class WindowsFileLock : public testing::Test {
 protected:
  // The project file has one fixed path, so each case starts by removing what an earlier run left;
  // a file already absent is no error.
  void SetUp() override { std::filesystem::remove(Project::FileName()); }
  void TearDown() override {
    // With an error code, remove reports a failure instead of throwing, so cleanup cannot fail a
    // case.
    std::error_code ec;
    std::filesystem::remove(Project::FileName(), ec);
  }
};

// The first lock is held through two attempts that give up, after 200 ms and 100 ms, and is
// released only while the third, the project edit, is waiting.
TEST_F(WindowsFileLock, secondHolderWaitsThenIsBusy_getsItOnceTheFirstLetsGo) {
  const std::string path = platform::LockPathFor(Project::FileName());
  platform::FileLock first, second;
  std::string error;
  ASSERT_TRUE(first.Acquire(path, 0, &error)) << error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.Acquire(path, 200, &error));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_TRUE(second.busy());
  EXPECT_NE(error.find(path), std::string::npos) << error;

  NoMessages messages;
  Project project(messages);
  // The callback would accept the edit, so the file's absence afterwards shows that a busy lock
  // stops the write.
  const LockedEdit busy = EditFileLocked(
      Project::FileName(), [](std::vector<std::uint8_t>&) { return true; }, 100);
  EXPECT_EQ(busy.outcome, LockedEdit::kBusy);
  EXPECT_FALSE(std::filesystem::exists(Project::FileName()));

  // Edit blocks this thread, so another must release the lock; the edit's own wait has to outlast
  // these 300 ms.
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    first.Release();
  });
  // The comma drops AddGlove's result and makes the callback return true.
  EXPECT_TRUE(project.Edit([](Project& p) { return p.AddGlove("after", 3, 0), true; }).saved());
  letGo.join();
  EXPECT_EQ(messages.shown, 0);
}

TEST_F(WindowsFileLock, writersAtOnce_everyAddedGloveIsInTheFile) {
  constexpr int kWriters = 6, kEach = 10;
  std::vector<std::thread> writers;
  // Sized before the threads start, with one slot per writer, so the counts need no mutex; they
  // are read after the joins.
  std::vector<int> failures(kWriters, 0);
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([w, &failures] {
      // Each thread has its own Project, so the writers meet only at the file and its lock.
      NoMessages messages;
      Project project(messages);
      for (int i = 0; i < kEach; ++i) {
        const std::string label = "w" + std::to_string(w) + "-" + std::to_string(i);
        if (!project.Edit([&](Project& p) { return p.AddGlove(label, 1, 0), true; }).saved())
          ++failures[w];
      }
    });
  for (std::thread& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], 0) << "writer " << w;

  NoMessages messages;
  // A new Project sees only what reached the file.
  Project after(messages);
  after.Load();
  std::set<std::string> labels;
  std::set<std::int32_t> ids;
  for (std::size_t i = 0; i < after.gloves.size(); ++i) {
    labels.insert(after.gloves[i].label);
    ids.insert(after.gloves[i].id);
  }
  // Sets drop duplicates: 6 writers with 10 labels each, such as "w2-7", make 60, and one
  // overwritten glove would leave 59.
  EXPECT_EQ(labels.size(), static_cast<std::size_t>(kWriters * kEach)) << "a glove was lost";
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kWriters * kEach)) << "two gloves share an id";
}

}  // namespace
