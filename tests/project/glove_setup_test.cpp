// A real glove's first minutes, with the simulated glove on pseudo-terminals: zervo-project
// finds it (detect), checks the set-up (check), calibrates its fingers (calibrate) and records
// what it sends (monitor --record), which zervo-sim --replay plays back. Both programs run as
// the user runs them, in a config home of the test's own.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "glove/project.h"
#include "link/packet_framing.h"
#include "platform/serial_port.h"
#include "pointer/feel_store.h"
#include "setup/glove_recording.h"
#include "setup/rules_preview.h"
#include "tests/project/recording_messages.h"
#include "tests/support/child_process.h"
#include "tests/support/device_holder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/silent_bus.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"
#include "tools/sim/timeline.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes in memory as the program's framing reads them from a port.
struct BufferSource : ByteSource {
  const std::vector<std::uint8_t>& bytes;
  std::size_t at = 0;
  explicit BufferSource(const std::vector<std::uint8_t>& b) : bytes(b) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    std::size_t n = 0;
    while (n < count && at < bytes.size()) buffer[n++] = bytes[at++];
    return n;
  }
};

// A program started in the test's environment, its standard output and error in files.
class Process {
 public:
  Process(const std::vector<std::string>& args, const std::string& folder, bool asNobody = false)
      : out_(folder + "/out-" + std::to_string(++count_)), err_(out_ + ".err") {
    pid_ = fork();
    if (pid_ == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
      if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(126);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Process() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      Wait(5000);
    }
  }

  void Signal(int number) { kill(pid_, number); }
  // The exit status; 128 + the signal when one ended it; kRunning while it still runs after
  // `timeoutMs`.
  int Wait(int timeoutMs = 30000) {
    if (status_ == kRunning) status_ = testing_support::AwaitExit(pid_, timeoutMs);
    return status_;
  }
  std::string Out() const { return ReadText(out_); }
  std::string Err() const { return ReadText(err_); }
  // Waits until standard output holds `text`.
  bool AwaitOut(const std::string& text, int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
      if (Out().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  static constexpr int kRunning = -1;

 private:
  static inline int count_ = 0;
  pid_t pid_ = -1;
  int status_ = kRunning;
  std::string out_, err_;
};

// True once `condition` holds, within five seconds.
template <typename Condition>
bool Eventually(const Condition& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

class GloveSetup : public testing::Test {
 protected:
  void SetUp() override {
    // The folders open to user nobody, for the cases that run as nobody.
    chmod(temp.path().c_str(), 0755);
  }

  // zervo-project with `args`, to its end.
  Process& Tool(const std::vector<std::string>& args, bool asNobody = false) {
    std::vector<std::string> all = {ZERVO_PROJECT_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    runs_.push_back(std::make_unique<Process>(all, temp.path(), asNobody));
    runs_.back()->Wait();
    return *runs_.back();
  }
  // zervo-project started with `args`, left running.
  Process& StartProject(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZERVO_PROJECT_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    runs_.push_back(std::make_unique<Process>(all, temp.path()));
    return *runs_.back();
  }
  // zervo-sim linked as COM3, with the values of `timeline` (a file's text) or `args`.
  Process& StartSim(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZERVO_SIM_PATH, "--link", "3", "--verbose"};
    all.insert(all.end(), args.begin(), args.end());
    runs_.push_back(std::make_unique<Process>(all, temp.path()));
    EXPECT_TRUE(runs_.back()->AwaitOut("/dev/pts/")) << runs_.back()->Err();
    EXPECT_TRUE(fs::is_symlink(Link(3)));
    return *runs_.back();
  }
  // Ctrl-C at a tool `run` on the simulator `sim`: the tool ends with status 1 saying `why`, the
  // glove is told to stop streaming, and the simulator ends when asked.
  static void Interrupt(Process& run, Process& sim, const std::string& why) {
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(5000), 1);
    EXPECT_THAT(run.Err(), HasSubstr(why));
    EXPECT_TRUE(Eventually([&] { return sim.Err().find("received eeee") != std::string::npos; }));
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(5000), 0);
  }
  std::string Timeline(const std::string& text) {
    const std::string path = temp.File("timeline-" + std::to_string(runs_.size()));
    std::ofstream(path) << text;
    return path;
  }

  // A run's way to the pointer as in a Wayland session (the virtual mouse), with no session bus.
  void AsInAWaylandSessionWithoutBus(testing_support::ScopedEnv& env) {
    env.Set("TREVANI_DESKTOP", "uinput");
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    env.Set("XDG_RUNTIME_DIR", temp.File("runtime"));
  }

  std::string Link(int comport) const {
    return home.configFolder() + "/ports/COM" + std::to_string(comport);
  }
  void AddGlove(const std::string& label, int comport) {
    ASSERT_EQ(Tool({"add", label, "--port", std::to_string(comport), "--hand", "right"}).Wait(), 0);
  }

  testing_support::TempDir temp;
  testing_support::IsolatedHome home{temp.path()};
  testing_support::RecordingMessages messages;
  std::vector<std::unique_ptr<Process>> runs_;
};

// ---- detect ----------------------------------------------------------------------------------

TEST_F(GloveSetup, detect_findsTheStreamingGlove_andPrintsTheAddThatRegistersIt) {
  AddGlove("older", 1);  // port 1 is taken: the next free one is 2
  const std::vector<std::string> sim = {ZERVO_SIM_PATH};
  Process glove(sim, temp.path());
  ASSERT_TRUE(glove.AwaitOut("/dev/pts/"));
  std::string device = glove.Out();
  device.erase(device.find('\n'));

  Process& run = Tool({"detect", device});
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_THAT(run.Out(), HasSubstr(device + ": a glove answered"));
  EXPECT_THAT(
      run.Out(),
      HasSubstr("zervo-project add \"My glove\" --port 2 --hand right --device " + device + "\n"));
}

TEST_F(GloveSetup, detect_withoutArguments_looksAtThePortLinks) {
  Process& sim = StartSim({});
  AddGlove("linked", 3);
  Process& run = Tool({"detect"});
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  std::string device = sim.Out();
  device.erase(device.find('\n'));
  EXPECT_THAT(run.Out(), HasSubstr(device + ": a glove answered"));
  EXPECT_THAT(run.Out(), Not(HasSubstr("zervo-project add"))) << "COM3 links to it already";
}

// A device that is silent, one that a run of the program holds, one that another program has
// open without any lock, and one that the user may not open: each named with its fix, and
// nothing written to the held ones.
TEST_F(GloveSetup, detect_reportsSilentHeldAndForbiddenDevices) {
  std::string error;
  auto silent = sim::SimGlove::OpenPty(error);
  auto held = sim::SimGlove::OpenPty(error);
  auto open = sim::SimGlove::OpenPty(error);
  auto forbidden = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(silent && held && open && forbidden) << error;
  ASSERT_TRUE(held->LinkAs(7, error)) << error;
  platform::SerialPort holder;
  ASSERT_TRUE(holder.Open("COM7"));
  testing_support::DeviceHolder program(open->devicePath());

  // A pseudo-terminal's own mode (0620) gives its group (tty) no read: joining it would not
  // help, so the fix is another.
  const std::string ptyPath = forbidden->devicePath();

  struct Case {
    std::string device;
    bool asNobody;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {silent->devicePath(), false, {": no answer"}},
      {held->devicePath(), false, {": held by another program", "end that program"}},
      {open->devicePath(),
       false,
       {": held by another program (open in sleep (pid " + std::to_string(program.pid()) + "))",
        "nothing was sent to it", "end that program"}},
      {ptyPath, true, {": no permission", "udev rule for the glove's adapter", "TAG+=\"uaccess\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    if (c.asNobody && geteuid() != 0) continue;  // only root can become nobody
    Process& run = Tool({"detect", c.device}, c.asNobody);
    EXPECT_EQ(run.Wait(), 1) << run.Err();
    EXPECT_THAT(run.Out(), HasSubstr(c.device + c.shown[0]));
    for (const std::string& text : c.shown) EXPECT_THAT(run.Out(), HasSubstr(text));
  }
  for (sim::SimGlove* device : {held.get(), open.get()}) {
    device->Receive(100);
    EXPECT_TRUE(device->received().empty())
        << device->devicePath() << ": a held device is never written to";
  }
  silent->Receive(100);
  EXPECT_EQ(std::string(silent->received().begin(), silent->received().end()), "sssseeee");
}

// The fix for a device that this user may not open: joining its group only where the group may
// read and write it and is not root; otherwise who may open it and the rule that would help.
TEST_F(GloveSetup, detect_noPermission_fixFitsTheDevicesOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a device away and become nobody";
  struct Case {
    gid_t group;
    mode_t mode;
    std::string says;  // in the fix
    bool joinGroup;    // the fix is sudo usermod -aG <group>
  };
  const group* dialout = getgrnam("dialout");
  ASSERT_NE(dialout, nullptr);
  const Case cases[] = {
      {0, 0600, "only root may open it (owner root, group root, mode 0600)", false},
      {0, 0660, "root and the group root may open it (owner root, group root, mode 0660)", false},
      {dialout->gr_gid, 0620, "only root may open it (owner root, group dialout, mode 0620)",
       false},
      {dialout->gr_gid, 0660, "it belongs to the group dialout", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::string error;
    auto device = sim::SimGlove::OpenPty(error);
    ASSERT_TRUE(device) << error;
    const std::string path = device->devicePath();
    ASSERT_EQ(chown(path.c_str(), 0, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    Process& run = Tool({"detect", path}, true);
    EXPECT_EQ(run.Wait(), 1) << run.Err();
    const std::string out = run.Out();
    EXPECT_THAT(out, HasSubstr(path + ": no permission"));
    EXPECT_THAT(out, HasSubstr(c.says));
    if (c.joinGroup) {
      EXPECT_THAT(out, HasSubstr("sudo usermod -aG dialout $USER"));
      EXPECT_THAT(out, HasSubstr("new login"));
    } else {
      EXPECT_THAT(out, Not(HasSubstr("usermod")));
      EXPECT_THAT(out, HasSubstr("udev rule for the glove's adapter"));
    }
  }

  // check gives the same fix for a registered glove's device.
  std::string error;
  auto device = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(device) << error;
  ASSERT_EQ(
      Tool({"add", "glove", "--port", "3", "--hand", "right", "--device", device->devicePath()})
          .Wait(),
      0);
  ASSERT_EQ(chown(device->devicePath().c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(device->devicePath().c_str(), 0600), 0);
  Process& check = Tool({"check"}, true);
  EXPECT_EQ(check.Wait(), 1) << check.Err();
  EXPECT_THAT(check.Out(), HasSubstr("this user may not open it"));
  EXPECT_THAT(check.Out(), HasSubstr("only root may open it (owner root, group root, mode 0600)"));
  EXPECT_THAT(check.Out(), Not(HasSubstr("usermod")));
}

// A terminal program's lock file LCK..<device>, with its process id in ASCII or binary: one
// whose process has ended (a crash left it) locks nothing; one whose process lives still holds
// the device.
TEST_F(GloveSetup, detect_lockFileOfAGoneProcess_isNoLock_aLiveOneStillIs) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const pid_t alive = getpid();  // this test's own process
  if (access("/run/lock", W_OK) != 0) GTEST_SKIP() << "/run/lock is not writable here";
  struct Case {
    const char* what;
    pid_t pid;
    bool binary;
    bool held;
  };
  const Case cases[] = {
      {"ASCII, process gone", gone, false, false},
      {"binary, process gone", gone, true, false},
      {"ASCII, process alive", alive, false, true},
      {"binary, process alive", alive, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto device = sim::SimGlove::OpenPty(error);
    ASSERT_TRUE(device) << error;
    const std::string node = fs::canonical(device->devicePath()).filename().string();
    const std::string lock = "/run/lock/LCK.." + node;
    {
      std::ofstream out(lock, std::ios::binary | std::ios::trunc);
      if (c.binary) {
        const std::int32_t pid = c.pid;
        out.write(reinterpret_cast<const char*>(&pid), sizeof pid);
      } else {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(c.pid));
        out << text;
      }
    }
    Process& run = Tool({"detect", device->devicePath()});
    run.Wait();
    fs::remove(lock);
    if (c.held) {
      EXPECT_THAT(run.Out(), HasSubstr(": held by another program (its lock file " + lock));
      device->Receive(100);
      EXPECT_TRUE(device->received().empty()) << "a held device is never written to";
    } else {
      EXPECT_THAT(run.Out(), HasSubstr(device->devicePath() + ": no answer")) << run.Out();
    }
  }
}

// A device that is not a glove's, set up by its own program (9600 baud, echo, canonical mode,
// flow control, output processing): detect probes it and leaves it exactly so, and input that
// arrives after the probe is left for that program to read.
TEST_F(GloveSetup, detect_leavesTheLineAsItFoundIt) {
  std::string error;
  auto other = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(other) << error;
  const int line = open(other->devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(line, &before), 0);
  cfsetispeed(&before, B9600);
  cfsetospeed(&before, B9600);
  before.c_lflag |= ECHO | ICANON;
  before.c_iflag |= IXON;
  before.c_oflag |= OPOST;
  ASSERT_EQ(tcsetattr(line, TCSANOW, &before), 0);
  ASSERT_EQ(tcgetattr(line, &before), 0);

  Process& run = StartProject({"detect", other->devicePath()});
  // The far end answers the probe's end with a line of its own, which the probe never reads.
  ASSERT_TRUE(other->WaitForCommands(2, 5000)) << "no \"ssss\" and \"eeee\"";
  const std::string later = "a reply for its own program\n";
  ASSERT_TRUE(other->Send(reinterpret_cast<const std::uint8_t*>(later.data()), later.size()));
  EXPECT_EQ(run.Wait(), 1) << run.Err();
  EXPECT_THAT(run.Out(), HasSubstr(": no answer"));

  termios after{};
  ASSERT_EQ(tcgetattr(line, &after), 0);
  EXPECT_EQ(cfgetispeed(&after), B9600);
  EXPECT_EQ(cfgetospeed(&after), B9600);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.c_cc), sizeof after.c_cc),
            std::string(reinterpret_cast<const char*>(before.c_cc), sizeof before.c_cc));

  char got[128] = {};
  std::this_thread::sleep_for(50ms);
  const ssize_t n = read(line, got, sizeof got);
  EXPECT_EQ(n > 0 ? std::string(got, static_cast<std::size_t>(n)) : std::string(), later)
      << "input that came after the probe is still there for the device's own program";
  close(line);
}

// ---- check -----------------------------------------------------------------------------------

TEST_F(GloveSetup, check_passesOnAGoodSetUp) {
  StartSim({});
  AddGlove("good", 3);
  Process& run = Tool({"check"});
  EXPECT_EQ(run.Wait(), 0) << run.Out() << run.Err();
  EXPECT_THAT(run.Out(), HasSubstr("ok    project file"));
  EXPECT_THAT(run.Out(), HasSubstr("ok    glove 1 \"good\": COM3 -> " + Link(3)));
  EXPECT_THAT(run.Out(), HasSubstr("ok    desktop: X display"));
  EXPECT_THAT(run.Out(), Not(HasSubstr("FAIL")));
}

// A port that opens but where no glove answers (the simulated glove gone, a built-in UART) is
// no set-up for a run: check asks the glove, as detect does, before it says "All set".
TEST_F(GloveSetup, check_portWhereNoGloveAnswers_failsAndIsNotAllSet) {
  std::string error;
  auto silent = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(silent) << error;
  ASSERT_TRUE(silent->LinkAs(3, error)) << error;
  AddGlove("quiet", 3);
  Process& run = Tool({"check"});
  EXPECT_EQ(run.Wait(), 1) << run.Out() << run.Err();
  EXPECT_THAT(run.Out(), HasSubstr("FAIL  glove 1 \"quiet\": COM3 -> " + Link(3)));
  EXPECT_THAT(run.Out(), HasSubstr("but no glove answered \"ssss\""));
  EXPECT_THAT(run.Out(), HasSubstr("fix: switch the glove on"));
  EXPECT_THAT(run.Out(), Not(HasSubstr("All set")));
  silent->Receive(100);
  EXPECT_EQ(std::string(silent->received().begin(), silent->received().end()), "sssseeee");

  // A held port is not written to, as with detect.
  platform::SerialPort holder;
  ASSERT_TRUE(holder.Open("COM3"));
  Process& held = Tool({"check"});
  EXPECT_EQ(held.Wait(), 1);
  EXPECT_THAT(held.Out(), HasSubstr(": held by another program"));
  silent->Receive(100);
  EXPECT_EQ(std::string(silent->received().begin(), silent->received().end()), "sssseeee");
}

TEST_F(GloveSetup, check_namesEachFaultOfABrokenSetUp) {
  AddGlove("dangling", 4);
  AddGlove("no terminal", 5);
  fs::create_directories(home.configFolder() + "/ports");
  fs::create_symlink(temp.File("unplugged"), Link(4));
  fs::create_symlink("/dev/null", Link(5));
  // An X11 session's run, with no display to reach.
  testing_support::ScopedEnv noDisplay;
  noDisplay.Unset("DISPLAY");
  noDisplay.Set("TREVANI_DESKTOP", "x11");

  Process& run = Tool({"check"});
  EXPECT_EQ(run.Wait(), 1);
  const std::string out = run.Out();
  EXPECT_THAT(out, HasSubstr("ok    project file"));
  EXPECT_THAT(out, HasSubstr("FAIL  glove 1 \"dangling\": COM4 -> " + Link(4) + " -> " +
                             temp.File("unplugged") +
                             ": no such device (the link points at "
                             "nothing)"));
  EXPECT_THAT(out, HasSubstr("FAIL  glove 2 \"no terminal\": COM5 -> " + Link(5) +
                             " -> /dev/null: not a terminal"));
  EXPECT_THAT(out, HasSubstr("FAIL  desktop: no X display"));
  // The fix re-points the glove's own port; it registers no second glove.
  EXPECT_THAT(out, HasSubstr("zervo-project edit 1 --device DEVICE"));
  EXPECT_THAT(out, Not(HasSubstr("zervo-project add")));
  // Every failure comes with its fix.
  std::istringstream lines(out);
  std::string line, previous;
  while (std::getline(lines, line)) {
    if (previous.rfind("FAIL", 0) == 0) {
      EXPECT_THAT(line, HasSubstr("fix: ")) << previous;
    }
    previous = line;
  }
}

// What the session starts at login: nothing, a glove's run, the run of a glove since removed
// (the start would then show "No glove with id N"), or a program that is no longer there.
TEST_F(GloveSetup, check_reportsTheAutostartEntry) {
  StartSim({});
  AddGlove("good", 3);
  AddGlove("other", 3);
  // The build's zervo-project has no trevani beside it: the entry names the one on the PATH,
  // which is this case's own folder alone, so that a trevani installed on the machine is not
  // found instead.
  const std::string bin = temp.File("bin");
  fs::create_directories(bin);
  const std::string trevani = bin + "/trevani";
  testing_support::ScopedEnv path("PATH", bin);
  const auto install = [&] {
    std::ofstream(trevani) << "#!/bin/sh\n";
    fs::permissions(trevani, fs::perms::owner_all);
  };
  const auto uninstall = [&] { fs::remove(trevani); };
  const auto notRunnable = [&] { fs::permissions(trevani, fs::perms::owner_read); };
  struct Step {
    std::vector<std::string> before;
    std::function<void()> change;
    std::string line;
    int status;
  };
  const std::string entry = temp.path() + "/config/autostart/trevani.desktop";
  // Another program than zervo-project removes glove 2: the entry stays behind.
  const auto removedElsewhere = [&] {
    Project project(messages);
    project.Load();
    ASSERT_TRUE(project.RemoveGlove(2));
    ASSERT_TRUE(project.Save());
  };
  const std::string gone = "FAIL  autostart: " + entry + " runs trevani, which is not on the PATH";
  const Step steps[] = {
      {{}, install, "ok    autostart: off", 0},
      {{"autostart", "2"}, {}, "ok    autostart: trevani --start 2 at login (" + entry + ")", 0},
      {{}, uninstall, gone, 1},
      {{}, [&] { install(), notRunnable(); }, gone, 1},
      {{}, install, "ok    autostart: trevani --start 2 at login", 0},
      {{},
       removedElsewhere,
       "FAIL  autostart: trevani --start 2 at login (" + entry +
           "), and the project has no such glove",
       1},
      {{"autostart", "--off"}, {}, "ok    autostart: off", 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    if (!step.before.empty()) {
      ASSERT_EQ(Tool(step.before).Wait(), 0);
    }
    if (step.change) step.change();
    Process& run = Tool({"check"});
    EXPECT_EQ(run.Wait(), step.status) << run.Out();
    EXPECT_THAT(run.Out(), HasSubstr(step.line));
  }
}

// A Wayland session's run needs /dev/uinput, which this machine has not (or not for nobody).
TEST_F(GloveSetup, check_inAWaylandSession_namesTheVirtualMouseDevice) {
  AddGlove("glove", 3);
  StartSim({});
  testing_support::ScopedEnv wayland;
  AsInAWaylandSessionWithoutBus(wayland);
  Process& run = Tool({"check"});
  const std::string out = run.Out();
  if (out.find("ok    desktop: the virtual mouse") != std::string::npos)
    GTEST_SKIP() << "this machine's /dev/uinput opens";
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_THAT(out, HasSubstr("FAIL  desktop: a run here moves the pointer through /dev/uinput"));
  EXPECT_THAT(out, HasSubstr("60-trevani-uinput.rules"));
  EXPECT_THAT(out, HasSubstr("/share/doc/trevani/user-guide.md")) << "the guide as installed";
  EXPECT_THAT(out, HasSubstr("warn  screen saver: no session bus"));
}

// With the package's rule installed, the fix names that rule: a login at the seat, or a start
// of the computer where the module is not loaded yet; never a module loaded by hand. The rule is
// put where udev reads it in a mount namespace of the case's own (tmpfs over /run).
TEST_F(GloveSetup, check_uinputRuleInstalled_fixNamesTheRule) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a mount namespace";
  AddGlove("glove", 3);
  StartSim({});
  testing_support::ScopedEnv wayland;
  AsInAWaylandSessionWithoutBus(wayland);
  const std::string rule = "/run/udev/rules.d/60-trevani-uinput.rules";
  runs_.push_back(std::make_unique<Process>(
      std::vector<std::string>{"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                               "mount -t tmpfs none /run && mkdir -p /run/udev/rules.d && : > " +
                                   rule + " && exec " ZERVO_PROJECT_BINARY " check"},
      temp.path()));
  Process& run = *runs_.back();
  run.Wait();
  const std::string out = run.Out();
  if (out.find("ok    desktop: the virtual mouse") != std::string::npos)
    GTEST_SKIP() << "this machine's /dev/uinput opens";
  EXPECT_THAT(out, HasSubstr("FAIL  desktop: a run here moves the pointer through /dev/uinput"))
      << out << run.Err();
  EXPECT_THAT(out, HasSubstr("the installed rule " + rule));
  EXPECT_THAT(out, Not(HasSubstr("modprobe")));
  EXPECT_THAT(out, Not(HasSubstr("install the udev rule")));
}

// A value of TREVANI_DESKTOP that names no way is said on standard error, not taken silently.
TEST_F(GloveSetup, check_unknownDesktopValue_saidOnStandardError) {
  testing_support::ScopedEnv desktop;
  desktop.Set("TREVANI_DESKTOP", "bogus");
  Process& run = Tool({"check"});
  run.Wait();
  EXPECT_THAT(run.Err(), HasSubstr("TREVANI_DESKTOP=bogus is neither x11 nor uinput: ignored"));
}

// TREVANI_TRACE=1 says what happens (ports opened and closed), not every byte; 2, or a word,
// adds the bytes read.
TEST_F(GloveSetup, trace_levels_eventsAtOne_bytesAtTwo) {
  StartSim({});
  struct Case {
    const char* value;
    bool bytes;
  };
  for (const Case& c : {Case{"1", false}, Case{"2", true}, Case{"all", true}}) {
    SCOPED_TRACE(c.value);
    testing_support::ScopedEnv trace;
    trace.Set("TREVANI_TRACE", c.value);
    Process& run = Tool({"detect", Link(3)});
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_THAT(run.Err(), HasSubstr("opened "));
    EXPECT_EQ(run.Err().find(" bytes: 20 0A 14") != std::string::npos, c.bytes) << run.Err();
  }
}

// A session bus that takes the connection and never answers: check gives up at its limit and
// says so, with the fix, and goes on to the rest.
TEST_F(GloveSetup, check_silentSessionBus_givesUpAtItsLimitAndSaysSo) {
  AddGlove("glove", 3);
  StartSim({});
  testing_support::SilentBus bus(temp.File("bus"));
  testing_support::ScopedEnv wayland;
  wayland.Set("TREVANI_DESKTOP", "uinput");
  wayland.Set("DBUS_SESSION_BUS_ADDRESS", bus.address());
  const auto start = std::chrono::steady_clock::now();
  Process& run = Tool({"check"});
  EXPECT_NE(run.Wait(60000), Process::kRunning);
  // It gives up rather than waits on: the limit itself is in the line below, and a generous
  // bound here leaves room for the sanitizers and a loaded machine.
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, 30s);
  const std::string out = run.Out();
  EXPECT_THAT(out, HasSubstr("warn  screen saver: the session bus (" + bus.address() +
                             ") took the connection and did not answer within 2 s\n"
                             "      fix: log out and in again"));
  EXPECT_THAT(out, HasSubstr("  sound: "));  // the lines after it came
  EXPECT_EQ(bus.connections(), 1);
}

// ---- calibrate -------------------------------------------------------------------------------

// Fingers 1 to 4 open and close between known raw readings; finger 5 never moves.
const char kSweeps[] =
    "0 raw 0 0 0 0 0 0 0 500\n"
    "0 sweep 1 300 800 1\n"
    "0 sweep 2 100 600 1\n"
    "0 sweep 3 200 900 1\n"
    "0 sweep 4 50 450 1\n";

TEST_F(GloveSetup, calibrate_savesTheSweptRanges_andKeepsAFingerThatNeverMoved) {
  AddGlove("swept", 3);
  AddGlove("other", 8);
  Process& sim = StartSim({"--timeline", Timeline(kSweeps)});
  Process& run = Tool({"calibrate", "1", "--seconds", "2.5"});
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_THAT(run.Err(), HasSubstr("warning: finger 5 keeps its old range"));
  EXPECT_THAT(run.Err(), Not(HasSubstr("finger 1 keeps")));
  EXPECT_THAT(run.Out(), HasSubstr("finger 1: 0-1024 -> "));
  EXPECT_THAT(run.Out(), HasSubstr("finger 5: 0-1024 -> 0-1024 (kept)"));
  // No terminal: plain lines, at most two a second, then the summary.
  const std::string out = run.Out();
  const auto lines = std::count(out.begin(), out.end(), '\n');
  EXPECT_LE(lines, 2 * 3 + 1 + 1 + 7 + 1) << out;

  Project project(messages);
  project.Load();
  ASSERT_EQ(project.gloves.size(), 2u);
  const DataGlove& glove = project.gloves[0];
  const int low[] = {300, 100, 200, 50, 0}, high[] = {800, 600, 900, 450, 1024};
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    SCOPED_TRACE("finger " + std::to_string(f + 1));
    EXPECT_NEAR(glove.fmin[f], low[f], 3);
    EXPECT_NEAR(glove.fmax[f], high[f], 3);
  }
  EXPECT_EQ(project.gloves[1].fmax[0], 1024) << "another glove is left as it was";
  EXPECT_THAT(sim.Err(), HasSubstr("received eeee"));
}

// The simulated hand of the user guide's walk-through, as the guide prints it: a calibration on
// it learns every finger's range, and a run on it holds no button from its first packet on
// and none once the hand rests.
TEST_F(GloveSetup, userGuideHand_calibratesEveryFinger_andLeavesNoButtonHeld) {
  const std::string guide = ReadText(TREVANI_USER_GUIDE);
  const std::size_t named = guide.find("with `hand.txt` holding");
  ASSERT_NE(named, std::string::npos);
  std::istringstream after(guide.substr(named));
  std::string line, recipe;  // the first indented block after the name
  while (std::getline(after, line)) {
    if (line.rfind("    ", 0) == 0)
      recipe += line.substr(4) + "\n";
    else if (!recipe.empty())
      break;
  }
  sim::Timeline timeline;
  std::string error;
  std::istringstream recipeIn(recipe);
  ASSERT_TRUE(sim::ParseTimeline(recipeIn, timeline, error)) << error << "\n" << recipe;

  AddGlove("simulated", 3);
  Process& sim = StartSim({"--timeline", Timeline(recipe)});
  Process& run = Tool({"calibrate", "1", "--seconds", "5"});
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_THAT(run.Err(), Not(HasSubstr("keeps its old range"))) << recipe;
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(5000), 0);

  Project project(messages);
  project.Load();
  ASSERT_EQ(project.gloves.size(), 1u);
  DataGlove glove = project.gloves[0];
  // The packets a run gets from "ssss" on, through the program's framing and pointer rules.
  RulesPreview rules;
  bool heldAtFirst = false, heldWhileSweeping = false, heldAtRest = false;
  for (int tick = 1; tick <= 1200; ++tick) {
    const double seconds = tick * 0.01;
    const std::vector<std::uint8_t> bytes =
        sim::PacketBytes(timeline.SampleAt(seconds, sim::RawSample()));
    BufferSource source(bytes);
    ASSERT_TRUE(ReadFramedPacket(source, glove));
    rules.Apply(glove);
    const bool held = rules.leftHeld() || rules.rightHeld();
    if (tick == 1) heldAtFirst = held;
    if (seconds < timeline.length()) heldWhileSweeping |= held;
    if (seconds > timeline.length() + 0.5) heldAtRest |= held;
  }
  EXPECT_FALSE(heldAtFirst) << "a button held from the first packet";
  EXPECT_TRUE(heldWhileSweeping) << "the closing hand presses, as the calibration saw it";
  EXPECT_FALSE(heldAtRest) << "a button left held once the hand rests";
}

// Ctrl-C, a silent glove and a port that cannot be opened: a clear message, exit status 1, and
// the project file byte for byte as it was.
TEST_F(GloveSetup, calibrate_thatDoesNotFinish_leavesTheFileUntouched) {
  AddGlove("glove", 3);
  AddGlove("unplugged", 9);
  const std::string before = ReadText(Project::FileName());

  {
    SCOPED_TRACE("Ctrl-C");
    Process& sim = StartSim({"--timeline", Timeline(kSweeps)});
    Process& run = StartProject({"calibrate", "1"});
    ASSERT_TRUE(run.AwaitOut("packets", 5000)) << run.Err();
    std::this_thread::sleep_for(1200ms);  // the ranges have widened by now
    Interrupt(run, sim, "interrupted: the ranges were not changed");
    EXPECT_EQ(ReadText(Project::FileName()), before);
  }
  {
    SCOPED_TRACE("silent glove");
    std::string error;
    auto silent = sim::SimGlove::OpenPty(error);
    ASSERT_TRUE(silent && silent->LinkAs(3, error)) << error;
    const auto start = std::chrono::steady_clock::now();
    Process& run = Tool({"calibrate", "1"});
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_THAT(run.Err(), HasSubstr("sent nothing for 4 seconds"));
    EXPECT_EQ(ReadText(Project::FileName()), before);
  }
  {
    SCOPED_TRACE("no port");
    Process& run = Tool({"calibrate", "2"});
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_THAT(run.Err(), HasSubstr("cannot open the glove's port COM9 (/dev/ttyS8)"));
    EXPECT_EQ(ReadText(Project::FileName()), before);
  }
}

// The glove being calibrated is removed meanwhile, and a new glove gets its id: Save refuses
// in one sentence and the file stays as the other programs left it.
TEST_F(GloveSetup, calibrate_gloveReplacedMeanwhile_refusedAndFileUnchanged) {
  AddGlove("swept", 3);
  StartSim({"--timeline", Timeline(kSweeps)});
  Process& run = StartProject({"calibrate", "1", "--seconds", "2.5"});
  ASSERT_TRUE(run.AwaitOut("packets", 5000)) << run.Err();
  ASSERT_EQ(Tool({"remove", "1"}).Wait(), 0);
  ASSERT_EQ(Tool({"add", "newcomer", "--port", "3", "--hand", "left"}).Wait(), 0);
  const std::string before = ReadText(Project::FileName());
  Project replaced(messages);
  replaced.Load();
  ASSERT_EQ(replaced.gloves.size(), 1u);
  ASSERT_EQ(replaced.gloves[0].id, 1) << "the store's rule gives the id again";

  EXPECT_EQ(run.Wait(), 1);
  EXPECT_THAT(run.Err(), HasSubstr("glove 1 was replaced meanwhile by another glove"));
  EXPECT_EQ(ReadText(Project::FileName()), before);
}

// Remove takes the autostart entry that names the glove with it, and says so; an entry made for
// a glove whose id has gone to another one fails the check; an entry of an older version,
// without the glove's label, still passes.
TEST_F(GloveSetup, autostart_followsItsGlove_removeTakesItAndCheckSeesAReplacement) {
  StartSim({});
  AddGlove("first", 3);
  AddGlove("second", 3);
  // The build's zervo-project has no trevani beside it: the entry names the one on the PATH.
  const std::string bin = temp.File("bin");
  fs::create_directories(bin);
  std::ofstream(bin + "/trevani") << "#!/bin/sh\n";
  fs::permissions(bin + "/trevani", fs::perms::owner_all);
  testing_support::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
  const std::string entry = temp.path() + "/config/autostart/trevani.desktop";

  ASSERT_EQ(Tool({"autostart", "1"}).Wait(), 0);
  Process& keep = Tool({"remove", "2"});
  EXPECT_EQ(keep.Wait(), 0);
  EXPECT_THAT(keep.Out(), Not(HasSubstr("autostart")));
  EXPECT_TRUE(fs::exists(entry)) << "an entry for another glove stays";
  Process& removed = Tool({"remove", "1"});
  EXPECT_EQ(removed.Wait(), 0);
  EXPECT_THAT(removed.Out(), HasSubstr("no longer starts trevani at login on it (" + entry));
  EXPECT_FALSE(fs::exists(entry));

  // Glove 1 again, for the entry; then replaced by a glove that gets id 1 too.
  AddGlove("again", 3);
  ASSERT_EQ(Tool({"autostart", "1"}).Wait(), 0);
  const std::string madeFor = ReadText(entry);
  std::ofstream(entry + ".kept") << madeFor;
  {
    // Another program replaces glove 1 without zervo-project's remove.
    Project project(messages);
    project.Load();
    project.gloves[0].label = "newcomer";
    ASSERT_TRUE(project.Save());
  }
  Process& check = Tool({"check"});
  EXPECT_EQ(check.Wait(), 1);
  EXPECT_THAT(check.Out(), HasSubstr("FAIL  autostart: trevani --start 1 at login (" + entry +
                                     "), but glove 1 is another glove now"));

  // An entry without the label line, as older versions wrote it.
  std::string old;
  std::istringstream lines(madeFor);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("X-Trevani-Glove-Label=", 0) != 0) old += line + "\n";
  std::ofstream(entry, std::ios::trunc) << old;
  Process& oldCheck = Tool({"check"});
  EXPECT_THAT(oldCheck.Out(), HasSubstr("ok    autostart: trevani --start 1 at login")) << old;
}

// ---- monitor, record and replay --------------------------------------------------------------

// Every byte of a recording, with the moment it arrived.
std::vector<std::pair<double, std::uint8_t>> Bytes(const std::string& path) {
  std::ifstream in(path);
  std::vector<recording::Chunk> chunks;
  std::string error;
  EXPECT_TRUE(recording::Read(in, chunks, error)) << path << ": " << error;
  std::vector<std::pair<double, std::uint8_t>> bytes;
  for (const recording::Chunk& chunk : chunks)
    for (std::uint8_t byte : chunk.bytes) bytes.emplace_back(chunk.seconds, byte);
  return bytes;
}

TEST_F(GloveSetup, recordingReplayedAndRecordedAgain_sameBytesAtTheSameMoments) {
  AddGlove("recorded", 3);
  const std::string first = temp.File("first.txt"), second = temp.File("second.txt");
  {
    Process& sim = StartSim({"--timeline", Timeline(kSweeps + std::string("0.3 tilt 20 -10\n"))});
    Process& run = Tool({"monitor", "1", "--record", first, "--seconds", "1"});
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_THAT(run.Out(), HasSubstr("packets into " + first));
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(5000), 0);
  }
  {
    // More time than the recording lasts: every byte of it comes.
    Process& sim = StartSim({"--replay", first});
    Process& run = Tool({"monitor", "1", "--record", second, "--seconds", "2"});
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(5000), 0);
  }
  const auto recorded = Bytes(first), replayed = Bytes(second);
  ASSERT_GT(recorded.size(), 20u * 50) << "the glove streamed for a second";
  ASSERT_EQ(replayed.size(), recorded.size());
  // How much later (or earlier) each byte arrived the second time: one offset for the whole
  // replay (when the simulated glove saw "ssss"), and around it what a busy machine adds.
  std::vector<double> late;
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    ASSERT_EQ(replayed[i].second, recorded[i].second) << "byte " << i;
    late.push_back((replayed[i].first - recorded[i].first) * 1000);
  }
  std::vector<double> sorted = late;
  std::sort(sorted.begin(), sorted.end());
  const double offset = sorted[sorted.size() / 2];
  std::vector<double> spread;
  for (double ms : late) spread.push_back(std::fabs(ms - offset));
  std::sort(spread.begin(), spread.end());
  const double p90 = spread[spread.size() * 9 / 10];
  std::printf(
      "arrival times, replayed minus recorded: median %.2f ms; around it 90 %% within "
      "%.2f ms, all within %.2f ms\n",
      offset, p90, spread.back());
  // The replay as a whole starts when the simulated glove sees "ssss", which a busy machine can
  // delay by some milliseconds (13.7 seen); it can never start early.
  EXPECT_GT(offset, -5);
  EXPECT_LT(offset, 40);
  EXPECT_LT(p90, 25);
}

// ---- feel --measure --------------------------------------------------------------------------

// A hand that rests at (3, -2) for three seconds, then tilts 30 degrees to the left, 22 to the
// right, 18 up and 26 down from there, back to rest between: a recording of 100 packets a second
// as monitor --record writes it.
std::string HandRecording(const std::string& path) {
  struct Pose {
    double until, x, y;
  };
  const Pose poses[] = {{3.0, 3, -2},  {3.5, 33, -2}, {3.8, 3, -2}, {4.3, -19, -2}, {4.6, 3, -2},
                        {5.1, 3, -20}, {5.4, 3, -2},  {5.9, 3, 24}, {6.5, 3, -2}};
  std::string text = "# a resting hand, then its reach each way\n";
  std::size_t pose = 0;
  for (int i = 0; i * 0.01 < poses[std::size(poses) - 1].until; ++i) {
    const double seconds = 0.01 + i * 0.01;
    while (seconds > poses[pose].until) ++pose;
    sim::RawSample sample;
    sim::SetTilt(sample, poses[pose].x, poses[pose].y);
    char line[32];
    std::snprintf(line, sizeof line, "%.6f ", seconds);
    text += line;
    for (std::uint8_t byte : sim::PacketBytes(sample)) {
      std::snprintf(line, sizeof line, "%02x", byte);
      text += line;
    }
    text += '\n';
  }
  std::ofstream(path) << text;
  return path;
}

TEST_F(GloveSetup, feelMeasure_takesTheCentreAndReachesItSaw_andSwitchesToFitted) {
  AddGlove("measured", 3);
  AddGlove("other", 8);
  ASSERT_EQ(Tool({"feel", "1", "--classic", "--fastest", "700"}).Wait(), 0);
  ASSERT_EQ(Tool({"feel", "2", "--fitted", "--reach", "50"}).Wait(), 0);
  const std::string project = ReadText(Project::FileName());
  Process& sim = StartSim({"--replay", HandRecording(temp.File("hand.txt"))});
  Process& run = Tool({"feel", "1", "--measure", "--seconds", "7"});
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_THAT(run.Out(), HasSubstr("Hold the hand as it rests"));
  EXPECT_THAT(run.Out(), HasSubstr("Now tilt as far as is comfortable"));
  EXPECT_THAT(run.Out(), HasSubstr("Glove 1 now moves by the fitted motion. Saved in " +
                                   FeelStore::FileName()));
  EXPECT_EQ(run.Err(), "");
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(5000), 0);

  FeelStore store;
  ASSERT_EQ(store.Load(), platform::ReadResult::kWhole);
  const Feel feel = store.FeelOf(1);
  EXPECT_TRUE(feel.fitted());
  EXPECT_NEAR(feel.centreX, 3, 0.15);
  EXPECT_NEAR(feel.centreY, -2, 0.15);
  EXPECT_NEAR(feel.reachLeft, 30, 0.25);
  EXPECT_NEAR(feel.reachRight, 22, 0.25);
  EXPECT_NEAR(feel.reachUp, 18, 0.25);
  EXPECT_NEAR(feel.reachDown, 26, 0.25);
  EXPECT_EQ(feel.fastest, 700) << "the values it does not measure stay";
  EXPECT_EQ(store.FeelOf(2).reachLeft, 50) << "another glove is left as it was";
  EXPECT_EQ(ReadText(Project::FileName()), project);
}

// The glove removed while its measure runs, and another added in its place (the freed id goes
// to it): the measure saves nothing and says why, and the new glove keeps the classic rules.
TEST_F(GloveSetup, feelMeasure_ofAGloveRemovedAndReplacedMeanwhile_savesNothing) {
  AddGlove("measured", 3);
  ASSERT_EQ(Tool({"feel", "1", "--classic", "--fastest", "700"}).Wait(), 0);
  Process& sim = StartSim({"--replay", HandRecording(temp.File("hand.txt"))});
  Process& run = StartProject({"feel", "1", "--measure", "--seconds", "7"});
  ASSERT_TRUE(run.AwaitOut("Now tilt", 8000)) << run.Err();
  ASSERT_EQ(Tool({"remove", "1"}).Wait(), 0);
  ASSERT_EQ(Tool({"add", "newcomer", "--port", "5", "--hand", "left"}).Wait(), 0);
  Project project(messages);
  project.Load();
  ASSERT_EQ(project.gloves.size(), 1u);
  ASSERT_EQ(project.gloves[0].id, 1) << "the freed id is handed out again";
  const std::string feel = ReadText(FeelStore::FileName());
  EXPECT_EQ(run.Wait(15000), 1) << run.Out();
  EXPECT_THAT(run.Err(), HasSubstr("glove 1 was replaced meanwhile by another glove"));
  EXPECT_THAT(run.Out(), Not(HasSubstr("Saved in")));
  sim.Signal(SIGTERM);
  sim.Wait(5000);
  EXPECT_EQ(ReadText(FeelStore::FileName()), feel) << "nothing saved after the replacement";
  FeelStore store;
  store.Load();
  EXPECT_FALSE(store.FeelOf(1).fitted());
  EXPECT_NE(store.FeelOf(1).fastest, 700) << "the removed glove's values are not inherited";
}

// Ctrl-C in the middle, or a glove that falls silent: a clear message, exit status 1, and
// feel.ini and the project file byte for byte as they were.
TEST_F(GloveSetup, feelMeasure_thatDoesNotFinish_changesNothing) {
  AddGlove("glove", 3);
  ASSERT_EQ(Tool({"feel", "1", "--classic", "--reach", "44"}).Wait(), 0);
  const std::string project = ReadText(Project::FileName());
  const std::string feel = ReadText(FeelStore::FileName());
  {
    SCOPED_TRACE("Ctrl-C");
    Process& sim = StartSim({"--replay", HandRecording(temp.File("hand.txt"))});
    Process& run = StartProject({"feel", "1", "--measure"});
    ASSERT_TRUE(run.AwaitOut("Now tilt", 8000)) << run.Err();
    std::this_thread::sleep_for(1500ms);  // the left reach has been seen
    Interrupt(run, sim, "interrupted: the feel was not changed");
  }
  {
    SCOPED_TRACE("silent glove");
    std::string error;
    auto silent = sim::SimGlove::OpenPty(error);
    ASSERT_TRUE(silent && silent->LinkAs(3, error)) << error;
    Process& run = Tool({"feel", "1", "--measure"});
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_THAT(run.Err(), HasSubstr("sent nothing for 4 seconds"));
    EXPECT_THAT(run.Err(), HasSubstr("the feel was not changed"));
  }
  EXPECT_EQ(ReadText(FeelStore::FileName()), feel);
  EXPECT_EQ(ReadText(Project::FileName()), project);
}

}  // namespace

// zervo-project run by a shell whose terminal is a pseudo-terminal of the test's own, as a user
// runs it: `command` is the shell's command line; standard output and error go to files.
class TerminalRun {
 public:
  TerminalRun(const std::string& command, const std::string& folder)
      : out_(folder + "/terminal-out"), err_(folder + "/terminal-err") {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    EXPECT_TRUE(master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
                ptsname_r(master_, name, sizeof name) == 0);
    terminal_ = name;
    // The user's terminal as a shell leaves it: canonical mode and echo.
    const int slave = open(name, O_RDWR | O_NOCTTY);
    termios modes{};
    tcgetattr(slave, &modes);
    modes.c_lflag |= ICANON | ECHO;
    tcsetattr(slave, TCSANOW, &modes);
    tcgetattr(slave, &before_);
    close(slave);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int in = open(name, O_RDWR);  // the controlling terminal
      const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (Wait(0) == Process::kRunning) kill(pid_, SIGKILL);
    Wait(5000);
    close(master_);
  }
  void Signal(int number) { kill(pid_, number); }
  int Wait(int timeoutMs) {
    if (status_ == Process::kRunning) status_ = testing_support::AwaitExit(pid_, timeoutMs);
    return status_;
  }
  // The terminal's modes now, beside those it had before the run.
  termios Modes() const {
    termios now{};
    const int slave = open(terminal_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    tcgetattr(slave, &now);
    close(slave);
    return now;
  }
  const termios& before() const { return before_; }
  std::string Err() const { return ReadText(err_); }

 private:
  int master_ = -1;
  std::string terminal_;
  termios before_{};
  pid_t pid_ = -1;
  int status_ = Process::kRunning;
  std::string out_, err_;
};

// The packets that the program's own framing takes from a recording.
std::size_t FramedPackets(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  for (const auto& [seconds, byte] : Bytes(path)) bytes.push_back(byte);
  BufferSource source(bytes);
  DataGlove glove;
  glove.Reset();
  std::size_t packets = 0;
  while (source.at < bytes.size())
    if (ReadFramedPacket(source, glove)) ++packets;
  return packets;
}

// Every way a monitor is ended from outside: the reader of its output goes away (`| head -n
// 1`), SIGQUIT (Ctrl-\ on a terminal), a closed terminal, SIGTERM. Each leaves the terminal as it
// was, the glove stopped, the recording whole, and exit status 1.
TEST_F(GloveSetup, monitor_endedBySignalOrClosedPipe_restoresTerminalStopsGloveKeepsRecording) {
  AddGlove("watched", 3);
  struct Case {
    const char* name;
    int signal;  // 0: the pipe's reader ends by itself
  };
  const Case cases[] = {
      {"pipe", 0}, {"SIGQUIT", SIGQUIT}, {"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process& sim = StartSim({});
    const std::string record = temp.File(std::string("record-") + c.name + ".txt");
    const std::string status = temp.File(std::string("status-") + c.name);
    const std::string monitor = std::string(ZERVO_PROJECT_BINARY) + " monitor 1 --record " + record;
    // The shell says the monitor's own exit status; with a signal, the shell waits for it.
    const std::string command =
        c.signal == 0 ? "{ " + monitor + "; echo $? > " + status + "; } | head -n 1 > /dev/null"
                      : "exec " + monitor;
    TerminalRun run(command, temp.path());
    ASSERT_TRUE(Eventually([&] { return sim.Err().find("received ssss") != std::string::npos; }));
    if (c.signal != 0) {
      std::this_thread::sleep_for(500ms);
      run.Signal(c.signal);  // the shell's exec made the monitor the process started
    }
    ASSERT_NE(run.Wait(10000), Process::kRunning);
    const int exitStatus = c.signal == 0 ? std::atoi(ReadText(status).c_str()) : run.Wait(0);
    EXPECT_EQ(exitStatus, 1) << run.Err();

    const termios after = run.Modes();
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), ICANON | ECHO) << "the terminal is left raw";
    EXPECT_EQ(after.c_lflag, run.before().c_lflag);
    EXPECT_TRUE(Eventually([&] { return sim.Err().find("received eeee") != std::string::npos; }));

    const std::string err = run.Err();
    const std::size_t at = err.find("recorded ");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(std::to_string(FramedPackets(record)),
              err.substr(at + 9, err.find(' ', at + 9) - at - 9))
        << "every packet received is in the recording";
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(5000), 0);
  }
}
