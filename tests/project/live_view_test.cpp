// The live views of calibrate and feel --measure on a terminal of the user's size, as a
// pseudo-terminal of the test's own with zervo-sim on another: what the terminal shows after a
// few seconds of redraws, at 80 and 40 columns and across a resize.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_screen.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Characters(const std::string& text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A program run with a pseudo-terminal of `columns` x 24 as its controlling terminal, standard
// input and output; its standard error in a file. What it writes is fed to a TerminalScreen.
class TerminalProgram {
 public:
  TerminalProgram(const std::vector<std::string>& args, int columns, const std::string& errFile)
      : screen_(columns, kRows) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    EXPECT_TRUE(master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
                ptsname_r(master_, name, sizeof name) == 0);
    SetSize(columns);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int terminal = open(name, O_RDWR);  // becomes the controlling terminal
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (terminal < 0 || err < 0 || dup2(terminal, 0) < 0 || dup2(terminal, 1) < 0 ||
          dup2(err, 2) < 0)
        _exit(126);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~TerminalProgram() {
    if (status_ == -1) {
      kill(pid_, SIGKILL);
      testing_support::AwaitExit(pid_, 5000);
    }
    close(master_);
  }
  // Reads what the program writes for `duration` or until it ends.
  void Read(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      pollfd entry{master_, POLLIN, 0};
      ssize_t got = 0;
      char chunk[4096];
      if (poll(&entry, 1, 50) > 0) got = read(master_, chunk, sizeof chunk);
      if (got > 0) {
        output_.append(chunk, static_cast<std::size_t>(got));
        screen_.Feed(std::string(chunk, static_cast<std::size_t>(got)));
        continue;
      }
      // Nothing more to read (with the program gone, the terminal reads as hung up).
      if (status_ == -1) status_ = testing_support::AwaitExit(pid_, 0);
      if (status_ != -1) return;
    }
  }
  // The terminal's window made `columns` wide, as a user drags it.
  void SetSize(int columns) {
    const winsize size{static_cast<unsigned short>(kRows), static_cast<unsigned short>(columns), 0,
                       0};
    ioctl(master_, TIOCSWINSZ, &size);
    screen_.Resize(columns);
  }
  int status() const { return status_; }
  const testing_support::TerminalScreen& screen() const { return screen_; }
  const std::string& output() const { return output_; }

  static constexpr int kRows = 24;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  testing_support::TerminalScreen screen_;
  std::string output_;
};

class LiveViewOnATerminal : public testing::Test {
 protected:
  void SetUp() override {
    env.Set("PATH", "/usr/bin:/bin");
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
    ASSERT_EQ(Run({"add", "flat hand", "--port", "3", "--hand", "right"}), 0);
    sim_ = std::make_unique<testing_support::ChildProcess>(
        std::vector<std::string>{ZERVO_SIM_PATH, "--link", "3"});
    for (int i = 0; i < 500 && access((home.configFolder() + "/ports/COM3").c_str(), F_OK) != 0;
         ++i)
      std::this_thread::sleep_for(10ms);
  }
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZERVO_PROJECT_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
      const int none = open("/dev/null", O_RDWR);
      dup2(none, 0), dup2(none, 1), dup2(none, 2);
      std::vector<char*> argv;
      for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return testing_support::AwaitExit(pid, 30000);
  }

  testing_support::TempDir temp;
  testing_support::IsolatedHome home{temp.path()};
  testing_support::ScopedEnv env;
  std::unique_ptr<testing_support::ChildProcess> sim_;
};

// Each case streams for about three seconds, some fifteen redraws. The terminal then shows the
// view once, all of it within the window's width: its title once (no copies scrolled up), the
// instruction whole, a row for each finger and the tilt.
TEST_F(LiveViewOnATerminal, redrawnInPlace_atEachWidthAndAcrossAResize) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    const char* title;
    const char* hintEnd;
    int columns, resizedTo;  // resizedTo 0: no resize
  };
  const std::vector<std::string> calibrate = {"calibrate", "1", "--seconds", "3"};
  const std::vector<std::string> measure = {"feel", "1", "--measure", "--seconds", "3"};
  const Case cases[] = {
      {"calibrate, 80 columns", calibrate, "Calibrating glove 1", "Ctrl-C cancels.", 80, 0},
      {"calibrate, 40 columns", calibrate, "Calibrating glove 1", "Ctrl-C cancels.", 40, 0},
      {"feel --measure, 80 columns", measure, "Measuring the feel of glove 1", "Ctrl-C cancels.",
       80, 0},
      {"feel --measure, 40 columns", measure, "Measuring the feel of glove 1", "Ctrl-C cancels.",
       40, 0},
      {"calibrate, 80 then 40 columns", calibrate, "Calibrating glove 1", "Ctrl-C cancels.", 80,
       40},
      {"calibrate, 40 then 100 columns", calibrate, "Calibrating glove 1", "Ctrl-C cancels.", 40,
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {ZERVO_PROJECT_BINARY};
    args.insert(args.end(), c.command.begin(), c.command.end());
    const std::string err = temp.File("err");
    TerminalProgram run(args, c.columns, err);
    if (c.resizedTo != 0) {
      run.Read(1500ms);
      run.SetSize(c.resizedTo);
    }
    run.Read(30s);
    ASSERT_NE(run.status(), -1) << "still running";
    if (c.command[0] == "calibrate") {
      EXPECT_EQ(run.status(), 0) << ReadText(err);
    }

    const int columns = run.screen().columns();
    const std::vector<std::string> all = run.screen().Everything();
    const std::vector<std::string> window = run.screen().Window();
    std::string shown;
    for (const std::string& row : all) shown += row + "\n";
    EXPECT_EQ(std::count_if(
                  all.begin(), all.end(),
                  [&](const std::string& row) { return row.find(c.title) != std::string::npos; }),
              1)
        << shown;
    for (const std::string& row : window) EXPECT_LE(Characters(row), columns) << row;
    std::string joined;
    for (const std::string& row : window) joined += row + " ";
    EXPECT_THAT(joined, HasSubstr(c.hintEnd)) << shown;
    for (const char* finger : {"  1  ", "  2  ", "  3  ", "  4  ", "  5  "})
      EXPECT_EQ(std::count_if(window.begin(), window.end(),
                              [&](const std::string& row) { return row.rfind(finger, 0) == 0; }),
                1)
          << finger << "\n"
          << shown;
    EXPECT_EQ(std::count_if(window.begin(), window.end(),
                            [](const std::string& row) { return row.rfind("tilt ", 0) == 0; }),
              1)
        << shown;
  }
}

}  // namespace
