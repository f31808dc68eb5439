// zervo-project as a user runs it: the built program in a config home of its own, its results
// read back through the project store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "glove/project.h"
#include "pointer/feel_store.h"
#include "tests/project/recording_messages.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "trevani_version.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ZervoProject : public ::testing::Test {
 protected:
  // Runs the program with `args`, in this test's environment, without a display; with
  // `asNobody`, as the user nobody (the test runs as root).
  ToolRun Tool(const std::vector<std::string>& args, bool asNobody = false) {
    std::vector<std::string> all = {ZERVO_PROJECT_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = temp.File("stdout"), err = temp.File("stderr");
    ToolRun run;
    const pid_t pid = fork();
    if (pid == 0) {
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(126);
      if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(126);
      execve(argv[0], argv.data(), environ);
      _exit(127);
    }
    if (pid < 0) {
      ADD_FAILURE() << "cannot run " << argv[0];
      return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  void ExpectSuccess(const ToolRun& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }

  testing_support::TempDir temp;
  testing_support::IsolatedHome home{temp.File("user")};
  testing_support::ScopedEnv noDisplay;
  testing_support::RecordingMessages messages;

  void SetUp() override { noDisplay.Unset("DISPLAY"); }
};

TEST_F(ZervoProject, newUser_addsTwoGlovesListsThemAndRemovesOne) {
  const std::string device = temp.File("ttyUSB0");
  std::ofstream(device).put('\n');

  ToolRun run = Tool({"list"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "No gloves")) << run.out;

  run = Tool({"add", "Right glove", "--port", "3", "--hand", "right"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "Added glove 1")) << run.out;
  // Typed on a UTF-8 terminal; stored as Windows-1252.
  run = Tool({"add", "Left \xC3\xA9t\xC3\xA9", "--hand=left", "--port", "12", "--device", device});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "Added glove 2")) << run.out;

  const std::string link = home.configFolder() + "/ports/COM12";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path(device));

  run = Tool({"list"});
  ExpectSuccess(run);
  EXPECT_EQ(run.out,
            "Glove 1: Right glove\n"
            "  hand:    Right\n"
            "  port:    COM3 -> /dev/ttyS2\n"
            "  fingers: 0-1024 0-1024 0-1024 0-1024 0-1024\n"
            "\n"
            "Glove 2: Left \xC3\xA9t\xC3\xA9\n"  // the label's Windows-1252 bytes shown as UTF-8
            "  hand:    Left\n"
            "  port:    COM12 -> " +
                link + " -> " + device +
                "\n"
                "  fingers: 0-1024 0-1024 0-1024 0-1024 0-1024\n");

  run = Tool({"remove", "1"});
  ExpectSuccess(run);

  Project project(messages);
  project.Load();
  ASSERT_EQ(project.gloves.size(), 1u);
  const DataGlove& glove = project.gloves[0];
  EXPECT_EQ(glove.id, 2);
  EXPECT_EQ(glove.label, "Left \xE9t\xE9");
  EXPECT_EQ(glove.comport, 12);
  EXPECT_EQ(glove.type, 1);
  EXPECT_EQ(glove.fmin[0], 0);
  EXPECT_EQ(glove.fmax[4], 1024);

  // The next glove gets an identifier above the ones the file held.
  run = Tool({"add", "Third", "--port", "1", "--hand", "right"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "Added glove 3")) << run.out;
}

TEST_F(ZervoProject, help_printsUsageAndSucceeds) {
  ToolRun run = Tool({"--help"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "zervo-project add LABEL --port N --hand right|left")) << run.out;
  // Each command has a help of its own, with its options.
  const std::pair<const char*, const char*> commands[] = {{"list", "Usage: zervo-project list"},
                                                          {"add", "--hand right|left"},
                                                          {"remove", "id ID REQUIRED"},
                                                          {"detect", "DEVICE"},
                                                          {"detect", "--all"},
                                                          {"detect", "resets some boards"},
                                                          {"check", "Usage: zervo-project check"},
                                                          {"edit", "--device PATH"},
                                                          {"calibrate", "--seconds N"},
                                                          {"monitor", "--record FILE"},
                                                          {"feel", "--reach-left D"},
                                                          {"feel", "--centre X,Y"},
                                                          {"feel", "--measure"},
                                                          {"fingers", "--finger N ACTION"},
                                                          {"fingers", "--scroll-reverse on|off"}};
  for (const auto& [command, shown] : commands) {
    SCOPED_TRACE(command);
    run = Tool({command, "--help"});
    ExpectSuccess(run);
    EXPECT_TRUE(Contains(run.out, shown)) << run.out;
  }
}

TEST_F(ZervoProject, version_printsTheProjectVersion) {
  const ToolRun run = Tool({"--version"});
  ExpectSuccess(run);
  EXPECT_EQ(run.out, std::string("zervo-project ") + TREVANI_VERSION + "\n");
}

TEST_F(ZervoProject, badRequests_failWithMessageAndLeaveProjectAlone) {
  ASSERT_EQ(Tool({"add", "kept", "--port", "2", "--hand", "left"}).status, 0);
  const std::string before = ReadText(Project::FileName());
  struct Case {
    std::vector<std::string> args;
    const char* error;
    int status;  // 2: the arguments make no request; 1: the request failed
  };
  const Case cases[] = {
      {{}, "no command", 2},
      {{"frobnicate"}, "unknown command 'frobnicate'", 2},
      {{"list", "extra"}, "not expected: extra", 2},
      {{"remove", "99"}, "no glove with id 99", 1},
      {{"remove"}, "id is required", 2},
      {{"remove", "one"}, "bad glove id 'one'", 2},
      {{"remove", "99999999999"}, "bad glove id", 2},
      {{"add", "x", "--port", "1", "--hand", "middle"}, "bad hand 'middle'", 2},
      {{"add", "x", "--port", "1"}, "--hand is required", 2},
      {{"add", "x", "--hand", "right"}, "--port is required", 2},
      {{"add", "--port", "1", "--hand", "right"}, "label is required", 2},
      {{"add", "x", "--port", "0", "--hand", "right"}, "bad port '0'", 2},
      {{"add", "x", "--port", "COM3", "--hand", "right"}, "bad port 'COM3'", 2},
      {{"add", "x", "--port"}, "--port", 2},
      {{"add", "x", "y", "--port", "1", "--hand", "right"}, "not expected: y", 2},
      {{"add", "x", "--port", "1", "--hand", "right", "--speed", "9"}, "--speed", 2},
      {{"calibrate", "1", "--seconds", "0"}, "bad time '0'", 2},
      {{"monitor"}, "id is required", 2},
      {{"autostart"}, "give either a glove ID or --off", 2},
      {{"autostart", "1", "--off"}, "give either a glove ID or --off", 2},
      {{"autostart", "one"}, "bad glove id 'one'", 2},
      {{"autostart", "99"}, "no glove with id 99", 1},
      {{"edit", "99", "--label", "x"}, "no glove with id 99", 1},
      {{"edit", "1"}, "give one or more of --label, --port, --hand and --device", 2},
      {{"edit", "1", "--hand", "middle"}, "bad hand 'middle'", 2},
      {{"edit", "1", "--port", "0"}, "bad port '0'", 2},
      {{"edit", "--label", "x"}, "id is required", 2},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("zervo-project" + shown);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadText(Project::FileName()), before);
  }
}

// ---- autostart -------------------------------------------------------------------------------

// Runs desktop-file-validate on `file`; its complaints, empty when there are none.
std::string DesktopFileComplaints(const std::string& file) {
  const std::string command = "desktop-file-validate '" + file + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[256];
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  const int status = pipe ? pclose(pipe) : -1;
  return status == 0 ? out : "exit status " + std::to_string(status) + ": " + out;
}

class Autostart : public ZervoProject {
 protected:
  void SetUp() override {
    ZervoProject::SetUp();
    ASSERT_EQ(Tool({"add", "first", "--port", "3", "--hand", "right"}).status, 0);
    ASSERT_EQ(Tool({"add", "second", "--port", "4", "--hand", "left"}).status, 0);
  }
  const std::string entry = temp.File("user") + "/config/autostart/trevani.desktop";
};

TEST_F(Autostart, entryStartsTheGloveAtLogin_validates_replaced_offRemovesIt) {
  ToolRun run = Tool({"autostart", "2"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, entry)) << run.out;
  EXPECT_EQ(DesktopFileComplaints(entry), "");
  const std::string text = ReadText(entry);
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
  EXPECT_TRUE(Contains(text, "\nType=Application\n")) << text;
  // The build's zervo-project has no trevani beside it: the one on the PATH at login.
  EXPECT_TRUE(Contains(text, "\nExec=trevani --start 2\n")) << text;
  // A removed program's entry is skipped at login, not started and failed.
  EXPECT_TRUE(Contains(text, "\nTryExec=trevani\n")) << text;

  ExpectSuccess(Tool({"autostart", "1"}));
  EXPECT_TRUE(Contains(ReadText(entry), "\nExec=trevani --start 1\n"));
  EXPECT_FALSE(Contains(ReadText(entry), "--start 2"));

  run = Tool({"autostart", "--off"});
  ExpectSuccess(run);
  EXPECT_FALSE(fs::exists(entry));
  run = Tool({"autostart", "--off"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "There was no autostart entry")) << run.out;
}

// The program's folder goes into the entry's command line: one with spaces, quotes, a dollar
// sign and a percent sign stays one argument, the same folder, when the session runs it.
TEST_F(Autostart, programFolderWithShellAndFieldCharacters_quotedAsOneArgument) {
  const std::string folder = temp.File("tools \"a\" $HOME 100%");
  fs::create_directories(folder);
  fs::copy_file(ZERVO_PROJECT_BINARY, folder + "/zervo-project");
  std::ofstream(folder + "/trevani") << "#!/bin/sh\n";
  fs::permissions(folder + "/trevani", fs::perms::owner_all);
  fs::permissions(folder + "/zervo-project", fs::perms::owner_all);

  std::vector<std::string> args = {"autostart", "1"};
  std::vector<char*> argv;
  std::string program = folder + "/zervo-project";
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(DesktopFileComplaints(entry), "");
  const std::string text = ReadText(entry);
  // Inside double quotes '"', '`', '$' and '\\' take a backslash; the file's own escape then
  // doubles each backslash, and '%' is doubled as no field code.
  EXPECT_TRUE(Contains(text, "\nExec=\"" + temp.File("") +
                                 "tools \\\\\"a\\\\\" \\\\$HOME 100%%/trevani\" --start 1\n"))
      << text;
  // check reads the same program back out of the line, and finds it; gone, it fails it.
  ToolRun check = Tool({"check"});
  EXPECT_TRUE(Contains(check.out, "ok    autostart: trevani --start 1 at login")) << check.out;
  fs::remove(folder + "/trevani");
  check = Tool({"check"});
  EXPECT_TRUE(Contains(check.out, "runs " + folder + "/trevani, which does not exist"))
      << check.out;
}

TEST_F(ZervoProject, deviceOverRealFile_refusedAndNothingAdded) {
  fs::create_directories(home.configFolder() + "/ports");
  std::ofstream(home.configFolder() + "/ports/COM4") << "not a link";
  const ToolRun run = Tool({"add", "x", "--port", "4", "--hand", "left", "--device", "/dev/null"});
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "not a link")) << run.err;
  EXPECT_EQ(ReadText(home.configFolder() + "/ports/COM4"), "not a link");
  EXPECT_FALSE(fs::exists(Project::FileName()));
}

TEST_F(ZervoProject, deviceOverOldLink_repointsIt) {
  ASSERT_EQ(Tool({"add", "a", "--port", "5", "--hand", "left", "--device", "/dev/null"}).status, 0);
  const ToolRun run = Tool({"add", "b", "--port", "5", "--hand", "right", "--device", "/dev/zero"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "pointed at /dev/null before")) << run.out;
  EXPECT_EQ(fs::read_symlink(home.configFolder() + "/ports/COM5"), fs::path("/dev/zero"));
}

// edit changes what it is given of one glove, which keeps its id, its place and its finger
// ranges; no second glove is registered, and --device points the glove's (new) port at it.
TEST_F(ZervoProject, edit_changesOneGloveInPlace_keepsItsIdAndRanges) {
  ASSERT_EQ(
      Tool({"add", "first", "--port", "3", "--hand", "right", "--device", "/dev/null"}).status, 0);
  ASSERT_EQ(Tool({"add", "second", "--port", "4", "--hand", "left"}).status, 0);
  {
    Project project(messages);
    project.Load();
    ASSERT_TRUE(project
                    .Edit([](Project& fresh) {
                      fresh.gloves[0].fmin[2] = 111;
                      fresh.gloves[0].fmax[2] = 888;
                      return true;
                    })
                    .saved());
  }
  struct Step {
    std::vector<std::string> args;
    std::string label;
    std::int32_t port, type;
    const char* said;
  };
  const Step steps[] = {
      {{"edit", "1", "--label", "renamed"},
       "renamed",
       3,
       0,
       "Glove 1: renamed, Right hand on COM3"},
      {{"edit", "1", "--hand", "left"}, "renamed", 3, 1, "Glove 1: renamed, Left hand on COM3"},
      {{"edit", "1", "--port", "5", "--device", "/dev/zero"}, "renamed", 5, 1, "COM5 is now"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.said);
    const ToolRun run = Tool(step.args);
    ExpectSuccess(run);
    EXPECT_TRUE(Contains(run.out, step.said)) << run.out;
    Project project(messages);
    project.Load();
    ASSERT_EQ(project.gloves.size(), 2u);
    const DataGlove& glove = project.gloves[0];
    EXPECT_EQ(glove.id, 1);
    EXPECT_EQ(glove.label, step.label);
    EXPECT_EQ(glove.comport, step.port);
    EXPECT_EQ(glove.type, step.type);
    EXPECT_EQ(glove.fmin[2], 111);
    EXPECT_EQ(glove.fmax[2], 888);
    EXPECT_EQ(project.gloves[1].label, "second");
    EXPECT_EQ(project.gloves[1].comport, 4);
  }
  EXPECT_EQ(fs::read_symlink(home.configFolder() + "/ports/COM5"), fs::path("/dev/zero"));
  EXPECT_EQ(fs::read_symlink(home.configFolder() + "/ports/COM3"), fs::path("/dev/null"));
}

TEST_F(ZervoProject, saveThatFails_showsTheMessageOnStandardError) {
  // A plain file where the config folder should be.
  fs::create_directories(temp.File("user/config"));
  std::ofstream(home.configFolder()) << "x";
  const ToolRun run = Tool({"add", "x", "--port", "1", "--hand", "left"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zervo-project: Cannot save the project, check for enough space on the disk\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(ZervoProject, damagedFile_warnedAbout) {
  ASSERT_EQ(Tool({"add", "a", "--port", "5", "--hand", "left"}).status, 0);
  std::ofstream(Project::FileName(), std::ios::app) << "junk";
  const ToolRun run = Tool({"list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "is damaged")) << run.err;
  EXPECT_TRUE(Contains(run.out, "Glove 1: a")) << run.out;
}

TEST_F(ZervoProject, deviceLinkThatCannotBeMade_leavesTheProjectAsItWas) {
  ASSERT_EQ(Tool({"add", "kept", "--port", "2", "--hand", "left"}).status, 0);
  const std::string before = ReadText(Project::FileName());
  // A plain file where the ports folder should be: no link can be made in it.
  std::ofstream(home.configFolder() + "/ports") << "x";
  const ToolRun run =
      Tool({"add", "new", "--port", "4", "--hand", "left", "--device", "/dev/null"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "ports")) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadText(Project::FileName()), before);
}

// A project file that is there but cannot be read is never saved over: the gloves it holds
// would be lost. As the user nobody, who may write the folder but not read the file.
TEST_F(ZervoProject, fileThatCannotBeRead_isNotSavedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as user nobody";
  ASSERT_EQ(Tool({"add", "first", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"add", "second", "--port", "3", "--hand", "right"}).status, 0);
  const std::string file = Project::FileName();
  const std::string before = ReadText(file);
  ASSERT_EQ(before.size(), 4u + 2 * 57 + 5 + 6);
  for (const std::string& folder : {temp.path(), temp.File("user"), temp.File("user/config")})
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(home.configFolder().c_str(), 0777), 0);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);

  const std::vector<std::string> saving[] = {
      {"add", "third", "--port", "4", "--hand", "left"},
      {"remove", "1"},
  };
  for (const auto& args : saving) {
    SCOPED_TRACE(args[0]);
    const ToolRun run = Tool(args, true);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, file)) << run.err;
    EXPECT_TRUE(Contains(run.err, "Permission denied")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadText(file), before);
  }
  const ToolRun list = Tool({"list"}, true);
  EXPECT_EQ(list.status, 1);
  EXPECT_TRUE(Contains(list.err, "could not be read")) << list.err;
  EXPECT_FALSE(Contains(list.out, "No gloves")) << list.out;
}

// ---- feel -----------------------------------------------------------------------------------

// Shown, set to the fitted motion with values, switched back with the values kept: each change
// in feel.ini, and the project file byte for byte as it was.
TEST_F(ZervoProject, feel_setsShowsAndSwitchesBack_withoutTouchingTheProjectFile) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"add", "other", "--port", "3", "--hand", "right"}).status, 0);
  const std::string project = ReadText(Project::FileName());

  ToolRun run = Tool({"feel", "1"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "Glove 1 \"hand\" moves by the classic rules")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  dead zone    8 degrees\n")) << run.out;
  EXPECT_FALSE(fs::exists(FeelStore::FileName())) << "showing writes nothing";

  run =
      Tool({"feel", "1", "--fitted", "--dead-zone", "5", "--reach-left", "20", "--reach-up", "33.5",
            "--slowest", "20", "--fastest", "800", "--curve", "1.5", "--centre", "10,-5"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "Glove 1 \"hand\" now moves by the fitted motion.")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Saved in " + FeelStore::FileName())) << run.out;
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  Feel feel = store.FeelOf(1);
  EXPECT_TRUE(feel.fitted());
  const double expected[kFeelValues] = {5, 20, 40, 33.5, 40, 20, 800, 1.5, 10, -5};
  for (int v = 0; v < kFeelValues; ++v)
    EXPECT_EQ(FeelValueOf(feel, static_cast<FeelValue>(v)), expected[v])
        << FeelValueName(static_cast<FeelValue>(v));
  EXPECT_FALSE(store.FeelOf(2).fitted());

  run = Tool({"feel", "1"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "Glove 1 \"hand\" moves by the fitted motion:\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  reach left   20 degrees\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  centre       10,-5 degrees\n")) << run.out;

  run = Tool({"feel", "1", "--reach", "30"});
  ExpectSuccess(run);
  store.Load();
  feel = store.FeelOf(1);
  EXPECT_EQ(feel.reachLeft, 30);
  EXPECT_EQ(feel.reachRight, 30);
  EXPECT_EQ(feel.reachUp, 30);
  EXPECT_EQ(feel.reachDown, 30);
  EXPECT_TRUE(feel.fitted()) << "values alone keep the way";

  run = Tool({"feel", "1", "--classic"});
  ExpectSuccess(run);
  store.Load();
  EXPECT_FALSE(store.FeelOf(1).fitted());
  EXPECT_EQ(store.StoredFeelOf(1).fastest, 800) << "the values are kept for later";
  run = Tool({"feel", "1", "--fitted"});
  ExpectSuccess(run);
  store.Load();
  EXPECT_EQ(store.FeelOf(1).fastest, 800);

  EXPECT_EQ(ReadText(Project::FileName()), project);
}

// Each value outside its range, or no number at all: refused with the value and its range,
// exit status 2, and feel.ini as it was.
TEST_F(ZervoProject, feel_badValues_refusedWithTheirRange) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"feel", "1", "--fitted", "--reach-down", "50"}).status, 0);
  const std::string project = ReadText(Project::FileName());
  const std::string feel = ReadText(FeelStore::FileName());
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--dead-zone", "61"}, "--dead-zone 61 is out of range: give 0 to 60"},
      {{"--dead-zone", "40"}, "reach left 40 is out of range: give 42 to 90"},
      {{"--reach", "9"}, "--reach 9 is out of range: give 10 to 90"},
      {{"--reach", "30", "--reach-up", "9"}, "--reach-up 9 is out of range: give 10 to 90"},
      {{"--reach-down", "91"}, "--reach-down 91 is out of range: give 10 to 90"},
      {{"--slowest", "0"}, "--slowest 0 is out of range: give 1 to 500"},
      {{"--slowest", "600"}, "--slowest 600 is out of range: give 1 to 500"},
      {{"--slowest", "50", "--fastest", "40"}, "--fastest 40 is out of range: give 50 to 5000"},
      {{"--fastest", "5001"}, "--fastest 5001 is out of range: give 10 to 5000"},
      {{"--curve", "0.4"}, "--curve 0.4 is out of range: give 0.5 to 4"},
      {{"--curve", "4.5"}, "--curve 4.5 is out of range: give 0.5 to 4"},
      {{"--centre", "61,0"}, "--centre: centre x 61 is out of range: give -60 to 60"},
      {{"--centre", "0,-61"}, "--centre: centre y -61 is out of range: give -60 to 60"},
      {{"--centre", "5"}, "bad centre '5': give two numbers X,Y"},
      {{"--curve", "steep"}, "bad number 'steep'"},
      {{"--slowest", "nan"}, "bad number 'nan'"},
      {{"--fitted", "--classic"}, "--fitted excludes --classic"},
      {{"--measure", "--curve", "2"}, "--measure takes no other value than --seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = {"feel", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    EXPECT_EQ(ReadText(FeelStore::FileName()), feel);
  }
  const ToolRun run = Tool({"feel", "7", "--fitted"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "no glove with id 7")) << run.err;
  EXPECT_EQ(ReadText(Project::FileName()), project);
}

// check says which way each glove moves, and why one moves classic against its entry; removing
// a glove removes its group, so that a glove added later under its id starts classic.
TEST_F(ZervoProject, feel_inCheck_andRemovedWithItsGlove) {
  ASSERT_EQ(Tool({"add", "fitted", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"add", "plain", "--port", "3", "--hand", "right"}).status, 0);
  ASSERT_EQ(Tool({"add", "broken", "--port", "4", "--hand", "right"}).status, 0);
  ASSERT_EQ(Tool({"feel", "1", "--fitted", "--fastest", "600"}).status, 0);
  { std::ofstream(FeelStore::FileName(), std::ios::app) << "[3]\nway=fitted\ncurve=9\n"; }
  ToolRun run = Tool({"check"});
  EXPECT_TRUE(Contains(run.out,
                       "ok    pointer of glove 1 \"fitted\": moves by the fitted motion (dead "
                       "zone 8, reach left 40, reach right 40, reach up 40, reach down 40, "
                       "slowest 10, fastest 600, curve 2, centre 0,0)\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "ok    pointer of glove 2 \"plain\": moves by the classic rules\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "warn  pointer of glove 3 \"broken\": moves by the classic "
                       "rules, since glove 3 in " +
                           FeelStore::FileName() +
                           ": curve 9 is out of range: give 0.5 to 4\n"
                           "      set the values again with zervo-project feel 3 "
                           "--fitted ..., or keep the classic rules with zervo-project "
                           "feel 3 --classic\n"))
      << run.out;
  run = Tool({"feel", "3"});
  EXPECT_TRUE(Contains(run.err, "warning: glove 3 in")) << run.err;

  ExpectSuccess(Tool({"remove", "3"}));
  FeelStore store;
  store.Load();
  EXPECT_FALSE(store.Has(3));
  EXPECT_TRUE(store.FeelOf(1).fitted());
  ExpectSuccess(Tool({"add", "new", "--port", "4", "--hand", "right"}));
  run = Tool({"feel", "3"});
  EXPECT_TRUE(Contains(run.out, "Glove 3 \"new\" moves by the classic rules")) << run.out;
}

// A feel.ini that cannot be read: feel changes nothing, and remove keeps the glove rather than
// leave its feel behind for the next glove of that id.
TEST_F(ZervoProject, feel_unreadableFile_nothingSavedOverIt) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "left"}).status, 0);
  const std::string project = ReadText(Project::FileName());
  fs::create_directories(FeelStore::FileName());
  ToolRun run = Tool({"feel", "1", "--fitted"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "cannot read " + FeelStore::FileName())) << run.err;
  EXPECT_TRUE(Contains(run.err, "nothing was changed")) << run.err;
  run = Tool({"remove", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "nothing was changed")) << run.err;
  EXPECT_EQ(ReadText(Project::FileName()), project);
  EXPECT_TRUE(fs::is_directory(FeelStore::FileName()));
}
// --reach sets the four directions, and a direction given with it goes over it (the guide's own
// example).
TEST_F(ZervoProject, feel_reachWithOneDirection_thatDirectionOverIt) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "left"}).status, 0);
  ExpectSuccess(
      Tool({"feel", "1", "--fitted", "--dead-zone", "6", "--reach", "35", "--reach-left", "25"}));
  FeelStore store;
  store.Load();
  const Feel feel = store.FeelOf(1);
  EXPECT_EQ(feel.deadZone, 6);
  EXPECT_EQ(feel.reachLeft, 25);
  EXPECT_EQ(feel.reachRight, 35);
  EXPECT_EQ(feel.reachUp, 35);
  EXPECT_EQ(feel.reachDown, 35);
}

// Nine writers at once, each for another value: every value is in the file after, since each
// changes only its own value on the group as it is under the lock.
TEST_F(ZervoProject, feel_overlappingWriters_keepEveryValue) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "left"}).status, 0);
  const struct {
    const char* option;
    const char* number;
    FeelValue value;
  } writers[] = {
      {"--dead-zone", "5", FeelValue::kDeadZone},
      {"--reach-left", "21", FeelValue::kReachLeft},
      {"--reach-right", "22", FeelValue::kReachRight},
      {"--reach-up", "23", FeelValue::kReachUp},
      {"--reach-down", "24", FeelValue::kReachDown},
      {"--slowest", "12", FeelValue::kSlowest},
      {"--fastest", "900", FeelValue::kFastest},
      {"--curve", "1.5", FeelValue::kCurve},
      {"--fitted", nullptr, FeelValue::kCentreX},
  };
  std::vector<pid_t> pids;
  for (const auto& writer : writers) {
    std::vector<std::string> all = {ZERVO_PROJECT_BINARY, "feel", "1", writer.option};
    if (writer.number) all.push_back(writer.number);
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 1) < 0) _exit(126);
      execve(argv[0], argv.data(), environ);
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  const Feel feel = store.FeelOf(1);
  EXPECT_TRUE(feel.fitted());
  for (const auto& writer : writers) {
    if (!writer.number) continue;
    EXPECT_EQ(FeelValueOf(feel, writer.value), std::strtod(writer.number, nullptr))
        << writer.option;
  }
}

// A feel.ini that does not parse whole, with a good group for glove 2 in it: check names what
// is wrong and what to do, feel and measure refuse to save over it, and the file stays as it was.
TEST_F(ZervoProject, feel_damagedFile_namedInCheck_andNeverSavedOver) {
  ASSERT_EQ(Tool({"add", "one", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"add", "two", "--port", "3", "--hand", "right"}).status, 0);
  const struct {
    const char* name;
    std::string text;
    const char* damage;
  } cases[] = {
      {"group written twice", "[1]\nway=fitted\n[2]\nway=fitted\n[1]\nfastest=800\n",
       "line 5: group [1] was begun before, on line 1"},
      {"group without its bracket", "[2]\nway=fitted\nfastest=700\n[1\nway=fitted\n",
       "line 4: the group name has no closing ']'"},
      {"binary line", "[2]\nway=fitted\nfastest=700\n\xff\xfe\x01\x9c\n", "line 4 is not text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(FeelStore::FileName(), std::ios::binary) << c.text;
    const std::string reason = FeelStore::FileName() + " cannot be read (" + c.damage + ")";
    ToolRun run = Tool({"check"});
    EXPECT_TRUE(Contains(run.out,
                         "warn  pointer of glove 2 \"two\": moves by the classic rules, "
                         "since " +
                             reason + "\n      mend " + FeelStore::FileName() + " or remove it"))
        << run.out;
    EXPECT_EQ(run.err, "");
    run = Tool({"feel", "1", "--fitted", "--fastest", "600"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, reason + "; it is not saved over, so that the feel of the other "
                                           "gloves is kept: fix the file or remove it"))
        << run.err;
    run = Tool({"feel", "2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Contains(run.err, "warning: " + reason)) << run.err;
    EXPECT_EQ(ReadText(FeelStore::FileName()), c.text);
  }
}

// A glove added under an id whose feel was left in feel.ini (by a removal that could not drop
// it, or a file from elsewhere) starts classic: add drops that group.
TEST_F(ZervoProject, add_dropsTheFeelLeftForItsId) {
  fs::create_directories(home.configFolder());
  std::ofstream(FeelStore::FileName()) << "[1]\nway=fitted\nfastest=321\n[7]\nway=fitted\n";
  ExpectSuccess(Tool({"add", "new", "--port", "2", "--hand", "left"}));
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  EXPECT_FALSE(store.Has(1));
  EXPECT_TRUE(store.Has(7)) << "another id's group stays";
}

}  // namespace

// A label that holds terminal control sequences (clear the screen, retitle the window) or the
// code page's bytes that stand for C1 controls: list and check show them escaped, and the file
// keeps the bytes as they were given.
TEST_F(ZervoProject, labelWithControlCharacters_shownEscapedAndStoredAsGiven) {
  struct Case {
    std::string typed;  // as given to add
    std::string shown;  // as list and check show it
  };
  const Case cases[] = {
      {"\x1b[2J\x1b]0;owned\x07 glove", "\\x1B[2J\\x1B]0;owned\\x07 glove"},
      {"tab\there", "tab\\x09here"},
      // Not UTF-8, so stored as the bytes given; 0x9D is no Windows-1252 character and shows
      // as U+009D, a C1 control (a terminal's "operating system command").
      {"\x9d]2;t\x07", "\\x9D]2;t\\x07"},
  };
  std::int32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ++id;
    ExpectSuccess(Tool({"add", c.typed, "--port", std::to_string(id), "--hand", "right"}));
    Project project(messages);
    project.Load();
    ASSERT_EQ(project.gloves.size(), static_cast<std::size_t>(id));
    EXPECT_EQ(project.gloves[id - 1].label, c.typed) << "the file keeps the label's bytes";

    for (const char* command : {"list", "check"}) {
      SCOPED_TRACE(command);
      const ToolRun run = Tool({command});
      EXPECT_TRUE(Contains(run.out, c.shown)) << run.out;
      for (const char* raw : {"\x1b", "\x07", "\t", "\xc2\x9d"})
        EXPECT_FALSE(Contains(run.out, raw)) << run.out;
    }
  }
}

// ---- locks, protected and damaged files, labels ---------------------------------------------

namespace {

// A lock that cannot be had is told as what it is, with the lock file and the fix: not as a
// full disk, and not as a missing glove for a glove that is there.
TEST_F(ZervoProject, lockThatCannotBeHad_saysSoForEveryChange) {
  ASSERT_EQ(Tool({"add", "one", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"add", "two", "--port", "3", "--hand", "right"}).status, 0);
  const std::string lockPath = Project::FileName() + ".lock";
  const std::string before = ReadText(Project::FileName());
  fs::remove(lockPath);
  fs::create_directories(lockPath + "/inside");
  const std::vector<std::string> changes[] = {
      {"add", "three", "--port", "4", "--hand", "left"},
      {"remove", "2"},
  };
  for (const auto& args : changes) {
    SCOPED_TRACE(args[0]);
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        Contains(run.err, "cannot take the lock " + lockPath + " (" + std::strerror(EISDIR) + ")"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "remove it")) << run.err;
    EXPECT_FALSE(Contains(run.err, "enough space")) << run.err;
    EXPECT_FALSE(Contains(run.err, "no glove")) << run.err;
    EXPECT_EQ(ReadText(Project::FileName()), before);
  }
}

// After one run with sudo the lock file is root's: the user's own changes go through all the
// same (flock needs no write access). Needs root, to be the other user.
TEST_F(ZervoProject, lockFileOfAnotherUser_changesGoThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as user nobody";
  ASSERT_EQ(Tool({"add", "one", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"add", "two", "--port", "3", "--hand", "right"}).status, 0);
  for (const std::string& folder : {temp.path(), temp.File("user"), temp.File("user/config")})
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(home.configFolder().c_str(), 0777), 0);
  ASSERT_EQ(chmod(Project::FileName().c_str(), 0666), 0);
  ASSERT_EQ(chmod((Project::FileName() + ".lock").c_str(), 0644), 0);
  ToolRun run = Tool({"remove", "2"}, true);
  ExpectSuccess(run);
  run = Tool({"add", "three", "--port", "4", "--hand", "left"}, true);
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(Tool({"list"}).out, "Glove 2: three")) << Tool({"list"}).out;
}

TEST_F(ZervoProject, readOnlyProjectFile_refusedAndLeftAsItWas) {
  ASSERT_EQ(Tool({"add", "one", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(chmod(Project::FileName().c_str(), 0444), 0);
  const std::string before = ReadText(Project::FileName());
  const ToolRun run = Tool({"add", "two", "--port", "3", "--hand", "right"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zervo-project: " + Project::FileName() +
                         " is read-only; nothing was saved. To let the programs change it, make "
                         "it writable again (chmod u+w " +
                         Project::FileName() + ")\n");
  EXPECT_EQ(ReadText(Project::FileName()), before);
  EXPECT_EQ(fs::status(Project::FileName()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A good two-glove file cut short inside its second glove (as `head -c 70` does): the warning
// says where the whole file goes, and the first change keeps it there before it saves.
TEST_F(ZervoProject, damagedFile_keptBesideItBeforeTheFirstChange) {
  ASSERT_EQ(Tool({"add", "one", "--port", "2", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"add", "two", "--port", "3", "--hand", "right"}).status, 0);
  const std::string cut = ReadText(Project::FileName()).substr(0, 70);
  std::ofstream(Project::FileName(), std::ios::binary | std::ios::trunc) << cut;
  const std::string copy = Project::FileName() + ".damaged";
  const ToolRun run = Tool({"add", "three", "--port", "4", "--hand", "left"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "only the 1 glove before the damage")) << run.err;
  EXPECT_TRUE(Contains(run.err, "the whole file is kept as " + copy + " first")) << run.err;
  EXPECT_EQ(ReadText(copy), cut);
  const ToolRun list = Tool({"list"});
  ExpectSuccess(list);
  EXPECT_TRUE(Contains(list.out, "Glove 2: three")) << list.out;
}

// A label that the file cannot hold as given is refused with the characters named, and so is
// an empty one; nothing is added. A label of the code page still goes in (see above).
TEST_F(ZervoProject, labelTheFileCannotHold_refusedWithItsCharacters) {
  struct Case {
    std::string label;
    std::string said;
  };
  const Case cases[] = {
      {"\xCE\xA9 \xD0\xB3\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB5 \xE2\x9C\x8B",
       "the label cannot hold \xCE\xA9 \xD0\xB3 \xD0\xBB \xD0\xBE \xD0\xB2 \xD0\xB5 "
       "\xE2\x9C\x8B: "},
      {"caf\xC3\xA9 \xE2\x82\xAC \xE2\x86\x92", "the label cannot hold \xE2\x86\x92: "},
      {"", "give the glove a label"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun run = Tool({"add", c.label, "--port", "2", "--hand", "left"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("zervo-project: " + c.said), 0u) << run.err;
    EXPECT_FALSE(fs::exists(Project::FileName()));
  }
}

// The position way: set with its steadying, shown with it, named by check; its values out of
// range refused with the option, the value and the range, and feel.ini as it was.
TEST_F(ZervoProject, feel_positionWay_setShownCheckedAndRefused) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "right"}).status, 0);
  ToolRun run = Tool({"feel", "1", "--position", "--min-cutoff", "0.5", "--beta", "0.1", "--still",
                      "2", "--click-hold", "200", "--reach", "30"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "Glove 1 \"hand\" now moves by the position way")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  click hold   200 ms\n")) << run.out;
  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  const Feel feel = store.FeelOf(1);
  EXPECT_TRUE(feel.position());
  EXPECT_EQ(feel.minCutoff, 0.5);
  EXPECT_EQ(feel.beta, 0.1);
  EXPECT_EQ(feel.still, 2);
  EXPECT_EQ(feel.clickHold, 200);
  EXPECT_EQ(feel.reachUp, 30);

  run = Tool({"feel", "1"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out, "moves by the position way (the pointer where the hand points):"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "  min cutoff   0.5 Hz\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  still        2 degrees\n")) << run.out;
  run = Tool({"check"});
  EXPECT_TRUE(Contains(run.out, "the position way (dead zone 8, reach left 30")) << run.out;
  EXPECT_TRUE(Contains(run.out, "still 2, click hold 200)")) << run.out;

  const std::string saved = ReadText(FeelStore::FileName());
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--min-cutoff", "31"}, "--min-cutoff 31 is out of range: give 0 to 30"},
      {{"--min-cutoff", "-1"}, "--min-cutoff -1 is out of range: give 0 to 30"},
      {{"--beta", "10.5"}, "--beta 10.5 is out of range: give 0 to 10"},
      {{"--still", "11"}, "--still 11 is out of range: give 0 to 10"},
      {{"--click-hold", "1001"}, "--click-hold 1001 is out of range: give 0 to 1000"},
      {{"--click-hold", "soon"}, "bad number 'soon'"},
      {{"--position", "--fitted"}, "--fitted excludes --position"},
      {{"--classic", "--position"}, "excludes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = {"feel", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run = Tool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    EXPECT_EQ(ReadText(FeelStore::FileName()), saved);
  }
}

}  // namespace

// ---- fingers --------------------------------------------------------------------------------

namespace {

FingerMap StoredFingers(std::int32_t id) {
  FeelStore store;
  store.Load();
  return store.StoredFingersOf(id);
}

}  // namespace

// A map set finger by finger from the hand's classic fingers, switched to the classic fingers
// with the map kept and back again; the project file is never written.
TEST_F(ZervoProject, fingers_setsShowsAndSwitchesBack_withoutTouchingTheProjectFile) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "left"}).status, 0);
  const std::string project = ReadText(Project::FileName());
  ToolRun run = Tool({"fingers", "1"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out,
                       "uses the classic fingers (finger 1 right, finger 2 right, "
                       "finger 3 right, finger 4 left, finger 5 left)"))
      << run.out;

  run = Tool({"fingers", "1", "--finger", "3", "scroll", "--finger", "1", "drag",
              "--scroll-fastest", "30", "--scroll-reverse", "on"});
  ExpectSuccess(run);
  EXPECT_TRUE(Contains(run.out,
                       "  finger 1   drag\n  finger 2   right\n  finger 3   scroll\n"
                       "  finger 4   left\n  finger 5   left\n"
                       "  scroll 1 to 30 lines per second, reversed\n"))
      << run.out;
  FeelStore store;
  store.Load();
  FingerMap map = store.FingersOf(1);
  EXPECT_TRUE(map.on);
  EXPECT_EQ(FingerActionOf(map, 1, 0), FingerAction::kDrag);
  EXPECT_EQ(FingerActionOf(map, 1, 2), FingerAction::kScroll);
  EXPECT_EQ(map.scrollFastest, 30);
  EXPECT_TRUE(map.scrollReverse);

  ExpectSuccess(Tool({"fingers", "1", "--classic"}));
  store.Load();
  EXPECT_FALSE(store.FingersOf(1).on);
  map = store.StoredFingersOf(1);
  EXPECT_EQ(map.actions[0], FingerAction::kDrag) << "the map is kept";
  run = Tool({"fingers", "1"});
  EXPECT_TRUE(Contains(run.out, "Its finger map, for zervo-project fingers 1 --map:")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  finger 3   scroll\n")) << run.out;

  ExpectSuccess(Tool({"fingers", "1", "--map"}));
  store.Load();
  EXPECT_TRUE(store.FingersOf(1).on);
  EXPECT_EQ(ReadText(Project::FileName()), project);
}

// The motion values and the map share the glove's group: setting either keeps the other.
TEST_F(ZervoProject, fingersAndFeel_eachKeepsTheOther) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "right"}).status, 0);
  ExpectSuccess(Tool({"fingers", "1", "--finger", "2", "middle"}));
  ExpectSuccess(Tool({"feel", "1", "--fitted", "--slowest", "20"}));
  EXPECT_EQ(StoredFingers(1).actions[1], FingerAction::kMiddle) << ReadText(FeelStore::FileName());
  EXPECT_TRUE(StoredFingers(1).on);
  ExpectSuccess(Tool({"fingers", "1", "--finger", "5", "pause"}));
  FeelStore store;
  store.Load();
  EXPECT_TRUE(store.FeelOf(1).fitted());
  EXPECT_EQ(store.FeelOf(1).slowest, 20);
}

// Bad input: refused with the value and what is allowed, exit status 2, feel.ini byte for byte
// as it was.
TEST_F(ZervoProject, fingers_badInput_refusedAndTheFileUnchanged) {
  ASSERT_EQ(Tool({"add", "hand", "--port", "2", "--hand", "right"}).status, 0);
  ASSERT_EQ(Tool({"fingers", "1", "--finger", "3", "scroll", "--scroll-slowest", "2"}).status, 0);
  const std::string feel = ReadText(FeelStore::FileName());
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--finger", "0", "left"}, "--finger 0 is not a finger: give 1 to 5"},
      {{"--finger", "6", "left"}, "--finger 6 is not a finger: give 1 to 5"},
      {{"--finger", "x", "left"}, "--finger x is not a finger: give 1 to 5"},
      {{"--finger", "2", "left", "--finger", "2", "paste"},
       "--finger 2 paste is not an action: give left, right, middle, double, drag, scroll, "
       "pause or none"},
      {{"--finger", "2"}, "--finger 2 needs an action"},
      {{"--scroll-slowest", "0"}, "--scroll-slowest 0 is out of range: give 0.1 to 100"},
      {{"--scroll-slowest", "101"}, "--scroll-slowest 101 is out of range: give 0.1 to 100"},
      {{"--scroll-fastest", "1"},
       "--scroll-fastest 1 is out of range: give 2 to 200 (the slowest to 200)"},
      {{"--scroll-fastest", "201"}, "--scroll-fastest 201 is out of range: give 2 to 200"},
      {{"--scroll-slowest", "50", "--scroll-fastest", "40"},
       "--scroll-fastest 40 is out of range: give 50 to 200"},
      {{"--scroll-slowest", "nan"}, "bad number 'nan'"},
      {{"--scroll-reverse", "yes"}, "bad value 'yes': give on or off"},
      {{"--map", "--classic"}, "--map excludes --classic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = {"fingers", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    EXPECT_EQ(ReadText(FeelStore::FileName()), feel);
  }
  const ToolRun run = Tool({"fingers", "7", "--finger", "1", "left"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "no glove with id 7")) << run.err;
  EXPECT_EQ(ReadText(FeelStore::FileName()), feel);
}

// check names each glove's fingers, and why one keeps the classic fingers against its entry;
// a hand-edited entry that cannot be read is not written over by a change that does not give it.
TEST_F(ZervoProject, fingers_inCheck_andAnUnreadableEntryKept) {
  ASSERT_EQ(Tool({"add", "mapped", "--port", "2", "--hand", "right"}).status, 0);
  ASSERT_EQ(Tool({"add", "plain", "--port", "3", "--hand", "left"}).status, 0);
  ASSERT_EQ(Tool({"add", "broken", "--port", "4", "--hand", "right"}).status, 0);
  ASSERT_EQ(Tool({"fingers", "1", "--finger", "1", "double"}).status, 0);
  { std::ofstream(FeelStore::FileName(), std::ios::app) << "[3]\nfingers=map\nfinger2=paste\n"; }
  ToolRun run = Tool({"check"});
  EXPECT_TRUE(Contains(run.out,
                       "ok    fingers of glove 1 \"mapped\": the finger map (finger 1 "
                       "double, finger 2 left, finger 3 right, finger 4 right, finger 5 "
                       "right; scroll 1 to 20 lines per second)\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "ok    fingers of glove 2 \"plain\": the classic fingers (finger "
                       "1 right, finger 2 right, finger 3 right, finger 4 left, finger 5 "
                       "left)\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "warn  fingers of glove 3 \"broken\": the classic fingers, since "
                       "glove 3 in " +
                           FeelStore::FileName() +
                           ": finger2 'paste' is not one of left, right, middle, "
                           "double, drag, scroll, pause or none\n"))
      << run.out;

  const std::string feel = ReadText(FeelStore::FileName());
  run = Tool({"fingers", "3", "--finger", "1", "middle"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "finger2 'paste' is not one of")) << run.err;
  EXPECT_EQ(ReadText(FeelStore::FileName()), feel);
  ExpectSuccess(Tool({"fingers", "3", "--finger", "2", "middle"}));
  FeelStore store;
  store.Load();
  EXPECT_EQ(FingerActionOf(store.FingersOf(3), 0, 1), FingerAction::kMiddle);
}
