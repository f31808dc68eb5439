// A day without a click: the program started at login before the glove is there, after a crash
// left its lock file behind, with a home folder it cannot write, commanded from a key with
// nothing selected, and under a session bus that restarts. Nothing of it may open a box: the
// user may have no pointer to click one away with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/e2e/glove_sample.h"
#include "tests/e2e/hands_free_fixture.h"
#include "tests/support/scoped_env.h"

namespace {

using e2e::HandsFree;
using e2e::HandsFreeOnTheBus;
using e2e::kComport;
using e2e::Pointer;
using e2e::Sample;
using testing::Contains;
using testing::HasSubstr;

// Boxes of the program: "Message" gives an empty X title, the toolkit's log boxes end in "Error"
// or "Information" after the application's name, its assertion box in "Alert".
const char kBoxes[] = "^$|Error$|Information$|Alert$";

// The port's link points at nothing, as a by-id link of an adapter not plugged in.
void DangleTheLink(e2e::Session& session) {
  const std::string link = session.folder().path() + "/config/zervo/ports/COM3";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(session.folder().path() + "/not-plugged-in", link);
}

class Unattended : public HandsFreeOnTheBus {
 protected:
  void SetUp() override {
    HandsFreeOnTheBus::SetUp();
    bus_.ServeNotifications();
  }

  void Dangle() { DangleTheLink(session_); }
};

std::string LockFile(const std::string& home) {
  const passwd* user = getpwuid(getuid());
  return home + "/.trevani-" + (user ? user->pw_name : "") + ".lock";
}

// At login the glove's by-id link dangles: the run waits for it without a box, says so as a
// notification, and the glove plugged in later drives the pointer.
TEST_F(Unattended, startWithDanglingLink_waitsWithoutABox_thenThePluggedGloveMovesThePointer) {
  Dangle();
  session_.Start({"--start", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  EXPECT_EQ(bus_.AwaitState("waiting for the glove", 3000), "waiting for the glove");
  EXPECT_TRUE(session_.WindowsNamed(kBoxes, 5000).empty()) << "no box within 5 s";
  EXPECT_EQ(bus_.State(), "waiting for the glove");
  EXPECT_THAT(bus_.Notifications(1, 3000), Contains("Waiting for the glove on COM3"));

  std::string error;
  const auto plugged = std::chrono::steady_clock::now();
  ASSERT_TRUE(glove_->LinkAs(kComport, error)) << error;  // plugged in
  ASSERT_TRUE(glove_->WaitForCommands(1, 3000)) << "\"ssss\" once the port opens";
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - plugged);
  RecordProperty("ms_from_plugging_in_to_ssss", std::to_string(took.count()));
  std::printf("plugged in to \"ssss\": %lld ms\n", static_cast<long long>(took.count()));
  session_.x().Warp(640, 512);
  const Pointer before = Settle(Sample(45, 0));  // a window of new packets first
  Send(Sample(45, 0), 6);
  const Pointer expected{before.x - 30, before.y, false, false};
  EXPECT_EQ(session_.x().Await(expected), expected);
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  StartStream(Sample(0, 0));
  CloseAndEnd();
}

// A Start that the user clicked keeps its box, and the window's run until Stop; the bus says the
// run is over once its worker has ended.
TEST_F(Unattended, clickedStartWithDanglingLink_box_andTheBusSaysIdle) {
  Dangle();
  session_.Start({"--glove", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  session_.ClickStart();
  const auto boxes = session_.WindowsNamed("^$");
  ASSERT_EQ(boxes.size(), 1u) << "\"Warning: Cannot open selected comport\"";
  EXPECT_EQ(bus_.AwaitState("idle", 2000), "idle");
  session_.PressReturn(boxes[0]);
  // A toggle now starts a run that waits for the glove.
  const e2e::Outcome toggled = session_.RunSecond({"--toggle"});
  EXPECT_EQ(toggled.exitCode, 0) << toggled.stderrText;
  EXPECT_EQ(bus_.AwaitState("waiting for the glove", 3000), "waiting for the glove");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(session_.WindowsNamed(kBoxes, 0).empty());
  CloseAndEnd();
}

// A crash left the lock file behind, naming a process id that another process has now.
TEST_F(Unattended, lockFileNamingALiveProcess_doesNotKeepTheProgramFromStarting) {
  // As the toolkit's lock file was written: the process id, mode 0600.
  e2e::Program other("/bin/sleep", {"60"}, session_.folder().File("sleep-stderr"));
  const std::string lock = LockFile(std::getenv("HOME"));
  std::ofstream(lock) << other.pid();
  ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
  session_.Start({"--start", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  EXPECT_TRUE(session_.WindowsNamed(kBoxes, 0).empty()) << "no box";
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000)) << session_.program().Stderr();
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  StartStream(Sample(0, 0));
  CloseAndEnd();
}

// A feel.ini that does not parse whole (a group written twice stopped the start on the
// toolkit's assertion box): the run starts at once, without a box, by the classic rules.
TEST_F(Unattended, damagedFeelFile_startsAtOnceWithoutABox_byTheClassicRules) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"group written twice", "[1]\nway=fitted\n[2]\nway=fitted\n[1]\nfastest=800\n"},
      {"group without its bracket", "[2]\nway=fitted\n[1\nway=fitted\nfastest=5000\n"},
      {"binary line", "[1]\nway=fitted\nfastest=5000\n\xff\xfe\x01\x9c\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(session_.folder().path() + "/config/zervo/feel.ini", std::ios::binary) << c.text;
    const std::size_t before = glove_->commands().size();
    const auto started = std::chrono::steady_clock::now();
    session_.Start({"--start", "1"});
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
    ASSERT_TRUE(glove_->WaitForCommands(before + 1, 5000)) << session_.program().Stderr();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("%s: started to \"ssss\" in %lld ms\n", c.name,
                static_cast<long long>(took.count()));
    EXPECT_TRUE(session_.WindowsNamed(kBoxes, 0).empty()) << "no box";
    session_.x().Warp(640, 512);
    const Pointer settled = Settle(Sample(45, 0));
    Send(Sample(45, 0), 6);
    const Pointer expected{settled.x - 30, settled.y, false, false};
    EXPECT_EQ(session_.x().Await(expected), expected) << "a ninth of 45 degrees a packet";
    StartStream(Sample(0, 0));
    CloseAndEnd();
    StopStream();
  }
}

// A feel.ini whose read does not end (a FIFO that nobody writes): the window still answers,
// since the run reads its feel on its own thread; once the read ends the glove starts.
TEST_F(Unattended, feelReadThatHangs_windowStillAnswers) {
  const std::string feel = session_.folder().path() + "/config/zervo/feel.ini";
  ASSERT_EQ(mkfifo(feel.c_str(), 0600), 0);
  session_.Start({"--start", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  EXPECT_NE(bus_.State(), "") << "the window answers the bus while the feel is being read";
  // The read ends: the FIFO opened for writing and closed (where the reader refused the FIFO
  // to begin with, nobody has it open and the open fails, which is as good).
  const int writer = open(feel.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) close(writer);
  EXPECT_TRUE(glove_->WaitForCommands(1, 5000)) << session_.program().Stderr();
  StartStream(Sample(0, 0));
  CloseAndEnd();
}

// Home folders the lock file cannot be made in, or a lock file that is not one: the window comes
// up, with no box.
TEST_F(HandsFree, unusableHomeOrLockFile_windowWithNoBox) {
  const std::string home = session_.folder().path() + "/home";
  const std::string lock = LockFile(home);
  struct Case {
    const char* name;
    std::function<void()> make;
    bool readOnlyHome;
  };
  const Case cases[] = {
      {"missing home", [&] { setenv("HOME", (home + "/gone").c_str(), 1); }, false},
      {"read-only home", [] {}, true},
      {"garbage in the lock file", [&] { std::ofstream(lock) << "\x01\xfe not a pid\n"; }, false},
      {"lock file with mode 000",
       [&] {
         std::ofstream(lock) << "12345\n";
         chmod(lock.c_str(), 0);
       },
       false},
      {"a folder in its place", [&] { std::filesystem::create_directory(lock); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedEnv env("HOME", home);
    std::filesystem::remove_all(lock);
    c.make();
    if (c.readOnlyHome)
      session_.StartThrough({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                             "mount --bind \"$HOME\" \"$HOME\" && "
                             "mount -o remount,bind,ro \"$HOME\" && exec \"$0\" \"$@\""});
    else
      session_.Start();
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
    EXPECT_TRUE(session_.WindowsNamed(kBoxes, 1500).empty()) << "no box";
    EXPECT_TRUE(session_.program().Running());
    CloseAndEnd();
  }
  std::filesystem::remove_all(lock);
}

// A key bound to `trevani --toggle` with nothing selected in a project of two gloves: each press
// is refused with a word and exit status 1, and no box piles up.
TEST_F(Unattended, toggleWithNothingSelected_twoGloves_refusedWithoutABox) {
  session_.WriteProject({{"right", 0, kComport}, {"left", 1, 4}});
  session_.Start();
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  for (int press = 0; press < 3; ++press) {
    const e2e::Outcome o = session_.RunSecond({"--toggle"});
    EXPECT_EQ(o.exitCode, 1) << o.stderrText;
    EXPECT_THAT(o.stderrText, HasSubstr("No glove selected"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(session_.WindowsNamed(kBoxes, 0).empty()) << "no box";
  EXPECT_EQ(bus_.State(), "idle");
  glove_->Receive(100);
  EXPECT_TRUE(glove_->commands().empty());
  CloseAndEnd();
}

// With one glove in the project, a toggle with nothing selected starts that glove.
TEST_F(Unattended, toggleWithNothingSelected_oneGlove_startsIt) {
  session_.Start();
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  const e2e::Outcome o = session_.RunSecond({"--toggle"});
  EXPECT_EQ(o.exitCode, 0) << o.stderrText;
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  StartStream(Sample(0, 0));
  CloseAndEnd();
}

// A damaged project file (bytes after its one glove): the start goes on with the glove that was
// read, and a notification says what zervo-project says of the file, with no box.
TEST_F(Unattended, startOnDamagedProjectFile_notificationSaysSo) {
  const std::string file = session_.folder().path() + "/config/zervo/zervo.ini";
  std::ofstream(file, std::ios::binary | std::ios::app) << "junk";
  session_.Start({"--start", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  EXPECT_THAT(bus_.Notifications(1, 5000),
              Contains(HasSubstr(file + " is damaged; only the 1 glove before the damage were "
                                        "read")));
  EXPECT_TRUE(session_.WindowsNamed(kBoxes, 500).empty()) << "no box";
  ASSERT_TRUE(glove_->WaitForCommands(1, 5000));
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  CloseAndEnd();
}

// An id the project does not have: named on standard error and as a notification, no box, the
// window open with nothing selected; from a second program, exit status 1.
TEST_F(Unattended, startUnknownId_noBox_idNamed_nothingSelected) {
  session_.Start({"--start", "9"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  EXPECT_TRUE(session_.WindowsNamed(kBoxes, 1500).empty()) << "no box";
  EXPECT_THAT(session_.program().Stderr(), HasSubstr("No glove with id 9"));
  EXPECT_THAT(bus_.Notifications(1, 3000), Contains("No glove with id 9"));
  EXPECT_EQ(bus_.State(), "idle");

  const e2e::Outcome second = session_.RunSecond({"--start", "9"});
  EXPECT_EQ(second.exitCode, 1) << second.stderrText;
  EXPECT_THAT(second.stderrText, HasSubstr("No glove with id 9"));
  EXPECT_TRUE(session_.WindowsNamed(kBoxes, 500).empty()) << "no box";

  session_.ClickStart();  // nothing is selected: the clicked Start says so
  const auto boxes = session_.WindowsNamed("^$");
  ASSERT_EQ(boxes.size(), 1u) << "\"No glove selected\"";
  session_.PressReturn(boxes[0]);
  glove_->Receive(300);
  EXPECT_TRUE(glove_->commands().empty());
  CloseAndEnd();
}

// The session's bus restarts under a running program: the glove goes on, and the program is
// back on the new bus, where commands reach it. The bus named by its address, and found as the
// user's bus socket in XDG_RUNTIME_DIR, which is not there while the bus is away.
TEST_F(Unattended, busRestarted_theRunningProgramGetsItsNameBack) {
  struct Case {
    const char* name;
    bool byRuntimeDir;
    int awayMs;
  };
  for (const Case& c : {Case{"by its address", false, 0}, Case{"by XDG_RUNTIME_DIR", true, 3000}}) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedEnv env;
    if (c.byRuntimeDir) {
      env.Unset("DBUS_SESSION_BUS_ADDRESS");
      env.Set("XDG_RUNTIME_DIR", session_.folder().path());
    }
    const std::size_t before = glove_->commands().size();
    session_.Start({"--start", "1"});
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
    ASSERT_TRUE(glove_->WaitForCommands(before + 1, 5000)) << session_.program().Stderr();
    EXPECT_EQ(bus_.AwaitState("running"), "running");
    StartStream(Sample(0, 0));
    bus_.Restart(c.awayMs);
    EXPECT_EQ(bus_.AwaitState("running", 8000), "running") << session_.program().Stderr();
    ASSERT_TRUE(session_.program().Running());
    EXPECT_EQ(glove_->commands().size(), before + 1) << "the run went on";
    const e2e::Outcome o = session_.RunSecond({"--toggle"});
    EXPECT_EQ(o.exitCode, 0) << o.stderrText;
    EXPECT_EQ(bus_.AwaitState("paused"), "paused");
    StopStream();
    CloseAndEnd();
    glove_->Receive(300);
  }
}

// The bus's name is owned by a program that does not answer: a second program says so where the
// user sees it, and ends.
TEST_F(Unattended, ownerThatDoesNotAnswer_reportedAsANotification) {
  session_.Start();
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  EXPECT_EQ(bus_.AwaitState("idle"), "idle");
  ASSERT_EQ(kill(session_.program().pid(), SIGSTOP), 0);
  const e2e::Outcome o = session_.RunSecond({"--toggle"});
  kill(session_.program().pid(), SIGCONT);
  EXPECT_EQ(o.exitCode, 1) << o.stderrText;
  EXPECT_THAT(o.stderrText, HasSubstr("does not answer"));
  EXPECT_THAT(bus_.Notifications(1, 3000), Contains("The running Trevani does not answer"));
  CloseAndEnd();
}

// A toggle while the glove is away pauses the run, and the bus says so.
TEST_F(Unattended, toggleWhileTheGloveIsAway_paused) {
  StartOnTheGlove();
  EXPECT_EQ(bus_.AwaitState("running"), "running");
  glove_->Vanish();
  EXPECT_EQ(bus_.AwaitState("waiting for the glove", 6000), "waiting for the glove");
  const e2e::Outcome o = session_.RunSecond({"--toggle"});
  EXPECT_EQ(o.exitCode, 0) << o.stderrText;
  EXPECT_EQ(bus_.AwaitState("paused"), "paused");
  CloseAndEnd();
}

}  // namespace

// A session bus with no notification service on it: the notice is told on standard error in a
// sentence of the program's own, not as the toolkit's debug line, and the run waits as ever.
TEST_F(HandsFreeOnTheBus, noNotificationService_theNoticeOnStandardErrorInOurWords) {
  DangleTheLink(session_);
  session_.Start({"--start", "1"});
  ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
  EXPECT_EQ(bus_.AwaitState("waiting for the glove", 3000), "waiting for the glove");
  const char sentence[] =
      "trevani: no notification service answers on the session bus, so this was not shown: "
      "Waiting for the glove on COM3";
  for (int i = 0; i < 50 && session_.program().Stderr().find(sentence) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(bus_.Call("Stop"));
  CloseAndEnd();
  const std::string said = session_.program().Stderr();
  EXPECT_THAT(said, HasSubstr(sentence));
  EXPECT_THAT(said, testing::Not(HasSubstr("Failed to show")));
}
