// A save that fails half-way must leave the old project file as it was. The child process gets a
// small file size limit, which holds even for root (unlike permissions), and saves a large project.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "glove/project.h"
#include "tests/project/recording_messages.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr rlim_t kFileSizeLimit = 4096;

// Exit codes of the child.
enum ChildResult { kFailedWithMessage = 0, kSaved = 10, kWrongMessage = 11 };

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int SaveLargeProjectUnderLimit() {
  const struct rlimit limit = {kFileSizeLimit, kFileSizeLimit};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 12;
  testing_support::RecordingMessages messages;
  Project project(messages);
  for (int i = 0; i < 400; ++i) project.AddGlove(std::string(100, 'a' + i % 26), i % 9 + 1, i % 2);
  if (project.Save()) return kSaved;
  const std::vector<std::string> expected = {
      "Cannot save the project, check for enough space on the disk"};
  return messages.shown == expected ? kFailedWithMessage : kWrongMessage;
}

TEST(ProjectSave, failingHalfWay_leavesOldFileByteForByte) {
  testing_support::TempDir temp;
  testing_support::IsolatedHome home(temp.path());
  testing_support::RecordingMessages messages;
  Project old(messages);
  old.AddGlove("Right glove", 3, 0);
  old.AddGlove("Left glove", 4, 1);
  ASSERT_TRUE(old.Save());
  const Bytes before = ReadAll(Project::FileName());
  ASSERT_EQ(before.size(), 4u + 2 * 57 + 11 + 10);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(SaveLargeProjectUnderLimit());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Killed by SIGXFSZ would mean the save never got to report its failure.
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kFailedWithMessage);

  EXPECT_EQ(ReadAll(Project::FileName()), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home.configFolder()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"zervo.ini"}) << "temporary file left behind";

  Project loaded(messages);
  loaded.Load();
  ASSERT_EQ(loaded.gloves.size(), 2u);
  EXPECT_EQ(loaded.gloves[1].label, "Left glove");
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
