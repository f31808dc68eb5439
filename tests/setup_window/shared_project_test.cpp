// The set-up window and zervo-project on one project file, as a user runs them in one
// afternoon: the window's Remove and Add keep what zervo-project wrote meanwhile, byte for byte,
// the window shows another program's change on its own, and writers at once lose nothing.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <set>
#include <string>
#include <vector>

#include "glove/project.h"
#include "tests/setup_window/setup_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"

namespace {

using setup_test::FileBytes;
using setup_test::NoMessages;
using setup_test::Press;
using setup_test::RunFor;
using setup_test::RunUntil;
using setup_test::Status;
using testing::HasSubstr;

// Starts zervo-project with `args`, its output into `out`; returns its pid.
pid_t StartZervoProject(const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (fd < 0 || in < 0 || dup2(in, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(ZERVO_PROJECT_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int ZervoProject(const std::vector<std::string>& args, const std::string& out) {
  return testing_support::AwaitExit(StartZervoProject(args, out), 30000);
}

// The bytes of one glove's entry as the store writes it.
std::vector<std::uint8_t> EntryBytes(const DataGlove& glove) {
  DataGloves one;
  one.Add(std::make_unique<DataGlove>(glove));
  std::vector<std::uint8_t> bytes = Project::Serialize(one);
  return std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end());
}

bool Contains(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& part) {
  return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

Project LoadedProject() {
  static NoMessages messages;
  Project project(messages);
  project.Load();
  return project;
}

class SharedProject : public setup_test::SetupFrameTest {
 protected:
  ~SharedProject() override { CloseFrame(); }

  // Selects glove `id` in the list, as the arrow keys do.
  void SelectGlove(SetupFrame& frame, std::int32_t id) {
    frame.SelectRow(frame.gloveList()->FindItem(-1, id));
    ASSERT_TRUE(RunUntil([&] { return frame.Selected() && frame.Selected()->id == id; }));
  }

  testing_support::IsolatedHome home{temp.path()};
};

TEST_F(SharedProject, removeAndAdd_keepGloveAddedMeanwhileByZervoProject_byteForByte) {
  AddToProject("Glove A", 1, 0);
  SetupFrame& frame = Open();
  ASSERT_EQ(frame.gloveList()->GetItemCount(), 1);

  // zervo-project adds B while the window is open.
  ASSERT_EQ(ZervoProject({"add", "Glove B", "--port", "2", "--hand", "left"}, temp.File("b.txt")),
            0)
      << setup_test::ReadText(temp.File("b.txt"));
  const Project withB = LoadedProject();
  ASSERT_EQ(withB.gloves.size(), 2u);
  const std::vector<std::uint8_t> entryB = EntryBytes(withB.gloves[1]);

  // The window sees the change by itself and says so.
  ASSERT_TRUE(RunUntil([&] { return frame.gloveList()->GetItemCount() == 2; }, 4000));
  EXPECT_THAT(Status(frame), HasSubstr("changed by another program"));

  // The user selects A; zervo-project adds C; the window removes A, whether it has looked at
  // the file again or not.
  SelectGlove(frame, 1);
  ASSERT_EQ(ZervoProject({"add", "Glove C", "--port", "4", "--hand", "right"}, temp.File("c.txt")),
            0);
  const std::vector<std::uint8_t> entryC = EntryBytes(LoadedProject().gloves[2]);
  wxTEST_DIALOG(Press(frame.removeButton()), wxExpectModal<wxMessageDialog>(wxID_YES));
  EXPECT_THAT(Status(frame), HasSubstr("Removed glove 1."));

  const Project afterRemove = LoadedProject();
  ASSERT_EQ(afterRemove.gloves.size(), 2u) << "a glove added meanwhile was lost";
  EXPECT_EQ(afterRemove.gloves[0].label, "Glove B");
  EXPECT_EQ(afterRemove.gloves[1].label, "Glove C");
  EXPECT_TRUE(Contains(FileBytes(Project::FileName()), entryB));
  EXPECT_TRUE(Contains(FileBytes(Project::FileName()), entryC));
  EXPECT_EQ(frame.gloveList()->GetItemCount(), 2);

  // zervo-project adds D (id 4); the window's Add then takes id 5 and keeps D.
  setup_test::LinkedGlove glove(3, [](double) { return sim::RawSample(); });
  ASSERT_EQ(ZervoProject({"add", "Glove D", "--port", "5", "--hand", "right"}, temp.File("d.txt")),
            0);
  const std::vector<std::uint8_t> entryD = EntryBytes(LoadedProject().gloves[2]);
  AddThroughDialog(frame, 3, "Window glove", 0, [&](AddDialog& dialog, long& row) {
    for (std::size_t i = 0; i < dialog.devices().size(); ++i)
      if (dialog.devices()[i].real == glove.device()) row = static_cast<long>(i);
  });
  const Project afterAdd = LoadedProject();
  ASSERT_EQ(afterAdd.gloves.size(), 4u);
  EXPECT_EQ(afterAdd.gloves[2].label, "Glove D");
  EXPECT_EQ(afterAdd.gloves[3].label, "Window glove");
  EXPECT_EQ(afterAdd.gloves[3].id, 5) << "the window's glove took an id that was taken";
  const std::vector<std::uint8_t> file = FileBytes(Project::FileName());
  EXPECT_TRUE(Contains(file, entryB) && Contains(file, entryC) && Contains(file, entryD));
}

TEST_F(SharedProject, manyZervoProjectAddsDuringTheWindowsAdd_everyGloveIsInTheFile) {
  AddToProject("First", 1, 0);
  setup_test::LinkedGlove glove(3, [](double) { return sim::RawSample(); });
  SetupFrame& frame = Open();
  constexpr int kTools = 12;
  std::vector<pid_t> tools;
  AddThroughDialog(frame, 3, "Window glove", 0, [&](AddDialog& dialog, long& row) {
    // The tools start as the user picks the device, and write while the window saves.
    for (int i = 0; i < kTools; ++i)
      tools.push_back(
          StartZervoProject({"add", "Tool " + std::to_string(i), "--port", "7", "--hand", "left"},
                            temp.File("tool" + std::to_string(i) + ".txt")));
    for (std::size_t i = 0; i < dialog.devices().size(); ++i)
      if (dialog.devices()[i].real == glove.device()) row = static_cast<long>(i);
  });
  for (pid_t tool : tools) EXPECT_EQ(testing_support::AwaitExit(tool, 30000), 0);

  const Project after = LoadedProject();
  std::set<std::string> labels;
  std::set<std::int32_t> ids;
  for (std::size_t i = 0; i < after.gloves.size(); ++i) {
    labels.insert(after.gloves[i].label);
    ids.insert(after.gloves[i].id);
  }
  EXPECT_EQ(after.gloves.size(), static_cast<std::size_t>(kTools + 2));
  EXPECT_EQ(labels.count("Window glove"), 1u);
  EXPECT_EQ(labels.count("First"), 1u);
  for (int i = 0; i < kTools; ++i) EXPECT_EQ(labels.count("Tool " + std::to_string(i)), 1u) << i;
  EXPECT_EQ(ids.size(), after.gloves.size()) << "two gloves share an id";
}

}  // namespace
