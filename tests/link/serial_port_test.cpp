// The serial port face on Linux and the link's port handling, on real pseudo-terminals: names
// and their devices, the line settings, exclusive use, failures to open or set, the read
// time-outs and the commands.
#include <fcntl.h>
#include <linux/serial.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/serial_link.h"
#include "platform/folders.h"
#include "platform/serial_port.h"
#include "tests/link/pty_glove.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using Clock = std::chrono::steady_clock;

const std::string kCannotOpen = "Warning: Cannot open selected comport";
const std::string kCannotSet = "Warning: Cannot set selected comport";

// ---- names ---------------------------------------------------------------------------------

TEST(PortName, formatsAsOnWindows) {
  EXPECT_EQ(SerialLink::PortName(1), "COM1");
  EXPECT_EQ(SerialLink::PortName(9), "COM9");
  EXPECT_EQ(SerialLink::PortName(10), "//./COM10");
  EXPECT_EQ(SerialLink::PortName(255), "//./COM255");
}

TEST(PortDevice, resolvesLinkOrFallsBackToTtyS) {
  link_test::TestHome home;
  const std::string com3 = home.Link(3, "/dev/null");
  const std::string com10 = home.Link(10, "/dev/null");
  const std::string dangling = home.Link(4, home.temp.File("nothing-here"));
  const std::string ports = platform::ConfigFolder() + "/ports/";
  EXPECT_EQ(com3, ports + "COM3");

  const struct {
    const char* name;
    std::string device;
  } cases[] = {
      {"COM3", com3},
      {"//./COM3", com3},
      {"//./COM10", com10},
      {"COM10", com10},
      {"COM4", dangling},  // a link counts even when its device is missing
      {"COM1", "/dev/ttyS0"},
      {"COM5", "/dev/ttyS4"},
      {"//./COM12", "/dev/ttyS11"},
      // Names that are no numbered port resolve to nothing.
      {"COM0", ""},
      {"COM", ""},
      {"COM-1", ""},
      {"COM+3", ""},
      {"COM3x", ""},
      {"COM03", ""},
      {"com3", ""},
      {"LPT1", ""},
      {"//./", ""},
      {"\\\\.\\COM3", ""},
      {"COM99999999999", ""},
      {"/dev/ttyUSB0", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ResolvePortDevice(c.name), c.device) << c.name;
}

TEST(PortDevice, nameThatIsNoPort_failsToOpen) {
  link_test::TestHome home;
  platform::SerialPort port;
  EXPECT_FALSE(port.Open("COM0"));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.LastError().empty());
}

// ---- opening through the link ----------------------------------------------------------------

// Both forms of the name reach the simulated glove, which receives the commands byte for byte.
class PortByNumber : public testing::TestWithParam<int> {};

TEST_P(PortByNumber, opensLinkedGlove_andCommandsArriveExactly) {
  link_test::PtyGlove glove(GetParam());
  link_test::RecordingMessages messages;
  SerialLink link(messages);
  DataGlove record;
  record.comport = GetParam();

  ASSERT_TRUE(link.OpenPort(record));
  EXPECT_TRUE(messages.shown.empty());
  link.SendCommand("ssss");
  link.SendCommand("eeee");
  ASSERT_TRUE(glove.sim().WaitForCommands(2, 2000));
  EXPECT_EQ(std::string(glove.sim().received().begin(), glove.sim().received().end()), "sssseeee");
  EXPECT_THAT(glove.sim().commands(), ElementsAre(sim::Command::Start, sim::Command::Stop));
  link.ClosePort();
  EXPECT_FALSE(link.port().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Com9AndCom10, PortByNumber, testing::Values(9, 10));

// ---- line settings ---------------------------------------------------------------------------

// The line as a program in cooked mode would leave it, with hardware flow control on or off.
void Cook(int fd, bool hardwareFlow) {
  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  t.c_iflag |= BRKINT | ICRNL | INLCR | IXON | IXOFF | ISTRIP;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
  t.c_cflag &= ~(CLOCAL | CREAD);
  if (hardwareFlow)
    t.c_cflag |= CRTSCTS;
  else
    t.c_cflag &= ~CRTSCTS;
  t.c_cc[VMIN] = 4;
  t.c_cc[VTIME] = 7;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

class LineSettings : public testing::TestWithParam<bool> {};

TEST_P(LineSettings, afterOpenPort_rawBinary115200_8N1_flowControlAsFound) {
  const bool hardwareFlow = GetParam();
  link_test::PtyGlove glove(3);
  const int fd = open(glove.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  Cook(fd, hardwareFlow);

  link_test::RecordingMessages messages;
  SerialLink link(messages);
  DataGlove record;
  record.comport = 3;
  ASSERT_TRUE(link.OpenPort(record));

  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_EQ(static_cast<bool>(t.c_cflag & CRTSCTS), hardwareFlow);
  EXPECT_FALSE(t.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN)) << std::hex << t.c_lflag;
  EXPECT_FALSE(t.c_iflag & (BRKINT | ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | PARMRK))
      << std::hex << t.c_iflag;
  EXPECT_FALSE(t.c_oflag & OPOST);
  // Reads are timed by the port, not by the line discipline.
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

INSTANTIATE_TEST_SUITE_P(HardwareFlowOnAndOff, LineSettings, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "rtsctsOn" : "rtsctsOff";
                         });

// ---- failures to open or set -----------------------------------------------------------------

// Something that holds a device until it is destroyed.
using Holder = std::shared_ptr<void>;

// Another process opens the device and locks it as a program holding the port would.
Holder HoldInChild(const std::string& device) {
  int ready[2];
  if (pipe(ready) != 0) return nullptr;
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char ok = 'n';
  const bool told = read(ready[0], &ok, 1) == 1;
  close(ready[0]);
  EXPECT_TRUE(told && ok == 'y') << "the child could not take " << device;
  return Holder(nullptr, [child](void*) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  });
}

struct OpenFailureCase {
  const char* name;
  // Points COM3 somewhere (or nowhere) and takes hold of it as the case needs.
  std::function<Holder(link_test::PtyGlove&)> setUp;
  std::string warning;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) { *out << c.name; }

const OpenFailureCase kOpenFailures[] = {
    {"missingDevice",
     [](link_test::PtyGlove& g) {
       g.home().Link(3, g.home().temp.File("unplugged"));
       return Holder();
     },
     kCannotOpen},
    {"heldByAnotherProcess", [](link_test::PtyGlove& g) { return HoldInChild(g.slavePath()); },
     kCannotOpen},
    {"heldByAnotherPortOfThisProcess",
     [](link_test::PtyGlove&) {
       auto other = std::make_shared<platform::SerialPort>();
       EXPECT_TRUE(other->Open("COM3"));
       return Holder(other);
     },
     kCannotOpen},
    {"devNull",
     [](link_test::PtyGlove& g) {
       g.home().Link(3, "/dev/null");
       return Holder();
     },
     kCannotSet},
    {"plainFile",
     [](link_test::PtyGlove& g) {
       std::ofstream(g.home().temp.File("plain")) << "not a terminal";
       g.home().Link(3, g.home().temp.File("plain"));
       return Holder();
     },
     kCannotSet},
};

class OpenFailure : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, showsOneWarning_andLeavesPortClosed) {
  link_test::PtyGlove glove(3);
  Holder holder = GetParam().setUp(glove);
  link_test::RecordingMessages messages;
  SerialLink link(messages);
  DataGlove record;
  record.comport = 3;

  EXPECT_FALSE(link.OpenPort(record));
  EXPECT_THAT(messages.shown, ElementsAre(GetParam().warning));
  EXPECT_FALSE(link.port().IsOpen());
  EXPECT_FALSE(link.port().LastError().empty());

  // The failed attempt released what it opened: the next one gets exactly as far.
  messages.shown.clear();
  EXPECT_FALSE(link.OpenPort(record));
  EXPECT_THAT(messages.shown, ElementsAre(GetParam().warning));
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailure, testing::ValuesIn(kOpenFailures),
                         [](const testing::TestParamInfo<OpenFailureCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PortHold, heldPort_opensOnceHolderLetsGo) {
  link_test::PtyGlove glove(3);
  link_test::RecordingMessages messages;
  SerialLink link(messages);
  DataGlove record;
  record.comport = 3;
  {
    Holder holder = HoldInChild(glove.slavePath());
    EXPECT_FALSE(link.OpenPort(record));
  }
  EXPECT_TRUE(link.OpenPort(record));
  EXPECT_THAT(messages.shown, ElementsAre(kCannotOpen));
}

// An open port keeps other users' programs off the terminal (TIOCEXCL), and closing it gives
// the terminal back, even while the simulator still holds its end open.
TEST(PortHold, exclusiveWhileOpen_releasedByClose) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to try the device as another user";
  link_test::PtyGlove glove(3);
  ASSERT_EQ(chmod(glove.slavePath().c_str(), 0666), 0);
  const auto openAsNobody = [&]() {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      const int fd = open(glove.slavePath().c_str(), O_RDWR | O_NOCTTY);
      _exit(fd >= 0 ? 0 : errno == EBUSY ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  platform::SerialPort port;
  ASSERT_TRUE(port.Open("COM3"));
  EXPECT_EQ(openAsNobody(), 1) << "expected EBUSY while the port is open";
  port.Close();
  EXPECT_EQ(openAsNobody(), 0);
}

// ---- low latency -----------------------------------------------------------------------------

// A pseudo-terminal has no low-latency setting: the port is used as it is, with a line in the
// trace and no failure.
TEST(PortLatency, pseudoTerminal_refusesLowLatency_portWorksAsItIs) {
  testing_support::ScopedEnv trace("TREVANI_TRACE", "1");
  link_test::PtyGlove glove(3);
  platform::SerialPort port;
  testing::internal::CaptureStderr();
  const bool opened = port.Open("COM3");
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(opened) << port.LastError();
  EXPECT_THAT(said, testing::HasSubstr("no low-latency setting"));
  ASSERT_TRUE(port.Configure());
  const std::uint8_t command[] = {'s', 's', 's', 's'};
  EXPECT_EQ(port.Write(command, 4), 4u);
  EXPECT_TRUE(glove.sim().WaitForCommands(1, 2000));
}

// A serial driver that has the setting (the machine's first UART, when it has one and the test
// may open it): the flag is on while the port is open and as it was after Close.
TEST(PortLatency, uartWithTheSetting_lowLatencyWhileOpen_restoredByClose) {
  const char* const device = "/dev/ttyS0";
  const int probe = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  serial_struct serial{};
  if (probe < 0 || ioctl(probe, TIOCGSERIAL, &serial) != 0 || serial.type == PORT_UNKNOWN) {
    if (probe >= 0) close(probe);
    GTEST_SKIP() << device << " cannot be opened or has no low-latency setting";
  }
  const bool before = (serial.flags & ASYNC_LOW_LATENCY) != 0;
  link_test::TestHome home;
  home.Link(1, device);
  {
    platform::SerialPort port;
    ASSERT_TRUE(port.Open("COM1")) << port.LastError();
    ASSERT_EQ(ioctl(probe, TIOCGSERIAL, &serial), 0);
    EXPECT_TRUE(serial.flags & ASYNC_LOW_LATENCY);
    port.Close();
  }
  ASSERT_EQ(ioctl(probe, TIOCGSERIAL, &serial), 0);
  EXPECT_EQ((serial.flags & ASYNC_LOW_LATENCY) != 0, before);
  close(probe);
}

// ---- read time-outs --------------------------------------------------------------------------

// A port opened on the simulated glove, with short time-outs so that the rules show quickly.
class PortRead : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port_.Open("COM3"));
    ASSERT_TRUE(port_.Configure());
  }
  link_test::PtyGlove glove_{3};
  platform::SerialPort port_;
  std::uint8_t buffer_[64] = {};
};

sim::Script Trickle(std::size_t bytes, std::chrono::milliseconds every) {
  sim::Script script;
  for (std::size_t i = 0; i < bytes; ++i) script.push_back({{std::uint8_t(i + 1)}, every});
  return script;
}

TEST_F(PortRead, silentLine_endsAtTotalTimeout) {
  port_.SetTimeouts(100, 600);
  const auto start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 17), 0u);
  EXPECT_GE(link_test::SecondsSince(start), 0.595);
}

TEST_F(PortRead, bytesCloserThanInterval_keepReadGoing) {
  port_.SetTimeouts(100, 5000);
  sim::Player player(glove_.sim(), Trickle(10, 40ms));
  EXPECT_EQ(port_.Read(buffer_, 10), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer_[i], i + 1);
}

TEST_F(PortRead, gapLongerThanInterval_endsReadWithWhatCame) {
  port_.SetTimeouts(100, 5000);
  sim::Player player(glove_.sim(), {{{1, 2, 3, 4, 5}}, {{6, 7, 8, 9, 10}, 300ms, true}});
  EXPECT_EQ(port_.Read(buffer_, 10), 5u);
  EXPECT_EQ(port_.Read(buffer_, 10), 5u);
  EXPECT_EQ(buffer_[0], 6);
}

TEST_F(PortRead, steadyBytes_stillEndAtTotalTimeoutFromCallStart) {
  port_.SetTimeouts(100, 500);
  sim::Player player(glove_.sim(), Trickle(25, 40ms));  // 1 s of bytes
  const auto start = Clock::now();
  const std::size_t got = port_.Read(buffer_, 25);
  const double seconds = link_test::SecondsSince(start);
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, 25u);
  EXPECT_GE(seconds, 0.495);
  EXPECT_LT(seconds, 1.5);
}

// ---- waking a read -------------------------------------------------------------------------

double Since(Clock::time_point start) { return link_test::SecondsSince(start); }

// Another thread's Wake ends a read of a silent line at once, with nothing; it is taken by that
// read, so the next one waits its time-out again.
TEST_F(PortRead, wakeDuringSilentRead_endsItAtOnce_onlyThatRead) {
  port_.SetTimeouts(100, 4000);
  std::thread waker([this] {
    std::this_thread::sleep_for(100ms);
    port_.Wake();
  });
  const auto start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 17), 0u);
  const double woken = Since(start);
  waker.join();
  EXPECT_GE(woken, 0.095);
  EXPECT_LT(woken, 0.3);
  port_.SetTimeouts(100, 300);
  const auto again = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 17), 0u);
  EXPECT_GE(Since(again), 0.295) << "the wake was taken";
}

// A wake that comes between reads ends the next read that would wait; bytes that are there are
// delivered first, and a read that is receiving bytes ends by its own rules.
TEST_F(PortRead, wakeBeforeRead_endsTheNextWait_notWhatCameOrIsComing) {
  port_.SetTimeouts(100, 4000);
  port_.Wake();
  auto start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 5), 0u);
  EXPECT_LT(Since(start), 0.1);

  ASSERT_TRUE(glove_.sim().Send({1, 2, 3, 4, 5}));
  std::this_thread::sleep_for(50ms);
  port_.Wake();
  EXPECT_EQ(port_.Read(buffer_, 5), 5u) << "waiting bytes before the wake";
  start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 5), 0u) << "then the wake";
  EXPECT_LT(Since(start), 0.1);

  sim::Player player(glove_.sim(), Trickle(10, 40ms));
  std::thread waker([this] {
    std::this_thread::sleep_for(150ms);
    port_.Wake();
  });
  EXPECT_EQ(port_.Read(buffer_, 10), 10u) << "a packet is not cut in two";
  waker.join();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer_[i], i + 1);
}

// Nap waits as long as asked unless woken, with the port open or closed; a read of a device
// that has gone waits out its time-out the same way.
TEST_F(PortRead, nap_andReadOfGoneDevice_endEarlyWhenWoken) {
  auto start = Clock::now();
  EXPECT_FALSE(port_.Nap(200));
  EXPECT_GE(Since(start), 0.195);
  port_.Close();
  std::thread waker([this] {
    std::this_thread::sleep_for(100ms);
    port_.Wake();
  });
  start = Clock::now();
  EXPECT_TRUE(port_.Nap(4000));
  EXPECT_LT(Since(start), 0.3);
  waker.join();

  ASSERT_TRUE(port_.Open("COM3"));
  port_.SetTimeouts(100, 4000);
  glove_.sim().Vanish();
  EXPECT_EQ(port_.Read(buffer_, 1), 0u);
  ASSERT_TRUE(port_.Gone());
  std::thread again([this] {
    std::this_thread::sleep_for(100ms);
    port_.Wake();
  });
  start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 1), 0u);
  EXPECT_LT(Since(start), 0.3);
  again.join();
}

// The glove is unplugged during a read: that read ends at once and the port says the device has
// gone; every read after it takes its whole time-out instead of returning at once, and sleeps
// through it.
TEST_F(PortRead, vanishedDevice_endsTheReadThenLaterReadsWaitOutTimeout_withoutSpinning) {
  port_.SetTimeouts(100, 700);
  std::thread unplug([this] {
    std::this_thread::sleep_for(150ms);
    glove_.sim().Vanish();
  });
  const auto cpuBefore = link_test::ThreadCpuTime();
  const auto start = Clock::now();
  EXPECT_FALSE(port_.Gone());
  EXPECT_EQ(port_.Read(buffer_, 17), 0u);
  const double first = link_test::SecondsSince(start);
  EXPECT_TRUE(port_.Gone());
  unplug.join();
  const auto again = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 1), 0u);
  EXPECT_EQ(port_.Read(buffer_, 1), 0u);
  const double later = link_test::SecondsSince(again);
  const auto cpu = link_test::ThreadCpuTime() - cpuBefore;

  EXPECT_GE(first, 0.145);
  EXPECT_LT(first, 0.5) << "the read that finds the device gone ends with it";
  EXPECT_GE(later, 1.395);
  EXPECT_TRUE(port_.Gone());
  // A loop on a hang-up would burn the whole 1.5 s.
  EXPECT_LT(cpu, 150ms) << cpu.count() << " us of CPU";
  EXPECT_EQ(port_.Write(buffer_, 4), 0u);
}

TEST_F(PortRead, bytesBeforeVanishing_areDelivered_andReopeningClearsGone) {
  port_.SetTimeouts(100, 700);
  ASSERT_TRUE(glove_.sim().Send({9, 8, 7}));
  // Unplugged as soon as the read has taken the bytes, long before the interval would end it.
  std::thread unplug([this] {
    glove_.sim().WaitUntilRead(5000);
    glove_.sim().Vanish();
  });
  const std::size_t got = port_.Read(buffer_, 17);
  unplug.join();
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(buffer_[0], 9);
  EXPECT_TRUE(port_.Gone());
  port_.Close();
  EXPECT_TRUE(port_.Gone()) << "it says so until the port is opened again";

  // The same port name, now linked to a new device.
  std::string error;
  auto back = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(back) << error;
  ASSERT_TRUE(back->LinkAs(3, error)) << error;
  ASSERT_TRUE(port_.Open("COM3"));
  EXPECT_FALSE(port_.Gone());
  ASSERT_TRUE(port_.Configure());
  ASSERT_TRUE(back->Send({1, 2}));
  EXPECT_EQ(port_.Read(buffer_, 2), 2u);
}

// ---- the ways a device goes ------------------------------------------------------------------

// How a line breaks under a port that waits in a read. A USB adapter pulled out wakes the reader
// with end of file (poll says readable, read gives 0), and so does a pseudo-terminal whose glove
// end closed, on this kernel. A read that fails with EIO is the other sign: here made by reading
// the terminal from a background process group, which the kernel refuses with EIO once SIGTTIN
// is ignored.
struct GoneCase {
  const char* name;
  bool background;        // the port's process reads its terminal from the background
  bool vanish;            // the glove's end closes (else it sends one byte)
  const char* traceSays;  // what the port's trace names as the sign
};

void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.name; }

const GoneCase kGoneCases[] = {
    {"endOfFile", false, true, "end of file: the device has gone"},
    {"readFailsWithEio", true, false, "Input/output error: the device has gone"},
};

// Makes the pseudo-terminal the calling process's controlling terminal and puts another
// process group in its foreground; returns that group's process (to be killed), or -1.
pid_t ReadFromBackground(const std::string& terminal) {
  if (setsid() < 0) return -1;
  const int controlling = open(terminal.c_str(), O_RDWR);
  if (controlling < 0) return -1;
  const pid_t foreground = fork();
  if (foreground == 0) {
    setpgid(0, 0);
    pause();
    _exit(0);
  }
  setpgid(foreground, foreground);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);  // so that Configure may still set the line
  return tcsetpgrp(controlling, foreground) == 0 ? foreground : -1;
}

class PortGone : public testing::TestWithParam<GoneCase> {};

TEST_P(PortGone, readEndsAtOnce_portSaysGone_writesNothing) {
  const GoneCase& c = GetParam();
  testing_support::ScopedEnv tracing("TREVANI_TRACE", "1");
  link_test::PtyGlove glove(3);
  int ready[2], said[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(said), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Exit status: 0 as expected, 1 not gone, 2 the read waited, 3 a write went out, 9 set-up.
    dup2(said[1], STDERR_FILENO);
    // The glove's end must close when the parent closes it: no copy of it stays here.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != ready[1]) close(fd);
    const pid_t foreground = c.background ? ReadFromBackground(glove.slavePath()) : 0;
    platform::SerialPort port;
    if (foreground < 0 || !port.Open("COM3") || !port.Configure()) _exit(9);
    port.SetTimeouts(100, 3000);
    if (write(ready[1], "r", 1) != 1) _exit(9);
    std::uint8_t buffer[17];
    const auto start = Clock::now();
    port.Read(buffer, sizeof buffer);
    const bool quick = Clock::now() - start < 1500ms;
    const std::uint8_t command[] = {'s', 's', 's', 's'};
    const int status = !port.Gone() ? 1 : !quick ? 2 : port.Write(command, 4) != 0 ? 3 : 0;
    if (foreground > 0) kill(foreground, SIGKILL);
    _exit(status);
  }
  close(said[1]);
  close(ready[1]);
  char r = 0;
  ASSERT_EQ(read(ready[0], &r, 1), 1) << "the port did not open in the child";
  std::this_thread::sleep_for(100ms);  // into its read
  if (c.vanish)
    glove.sim().Vanish();
  else
    ASSERT_TRUE(glove.sim().Send({0x20}));
  int status = -1;
  waitpid(child, &status, 0);
  std::string trace;
  char chunk[512];
  for (ssize_t n; (n = read(said[0], chunk, sizeof chunk)) > 0;) trace.append(chunk, n);
  close(said[0]);
  close(ready[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << trace;
  EXPECT_THAT(trace, testing::HasSubstr(c.traceSays));
}

INSTANTIATE_TEST_SUITE_P(Signs, PortGone, testing::ValuesIn(kGoneCases),
                         [](const testing::TestParamInfo<GoneCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- opening again after the device went ------------------------------------------------------

// The glove's port was open through ports/COM1, whose fallback name /dev/ttyS0 is the machine's
// first UART; its device has gone. What the link may open again depends on what the link points
// at now.
struct ReopenCase {
  const char* name;
  // Points the link at what the case needs; the glove that comes back, when one does.
  std::function<std::unique_ptr<sim::SimGlove>(link_test::PtyGlove&)> setUp;
  bool reopens;
  const char* traceSays;
};

void PrintTo(const ReopenCase& c, std::ostream* out) { *out << c.name; }

const ReopenCase kReopenCases[] = {
    {"linkNowAtANewPseudoTerminal",
     [](link_test::PtyGlove&) {
       std::string error;
       auto back = sim::SimGlove::OpenPty(error);
       EXPECT_TRUE(back && back->LinkAs(1, error)) << error;
       return back;
     },
     true, "opened COM1 as "},
    {"linkGone_neverTheFallbackUart",
     [](link_test::PtyGlove&) {
       std::filesystem::remove(platform::ConfigFolder() + "/ports/COM1");
       return std::unique_ptr<sim::SimGlove>();
     },
     false, "ports/COM1: not there: No such file or directory"},
    {"linkAtNothing",
     [](link_test::PtyGlove& g) {
       g.home().Link(1, g.home().temp.File("unplugged"));
       return std::unique_ptr<sim::SimGlove>();
     },
     false, "ports/COM1: not there: No such file or directory"},
    {"linkAtSomethingThatIsNoTerminal",
     [](link_test::PtyGlove& g) {
       g.home().Link(1, "/dev/null");
       return std::unique_ptr<sim::SimGlove>();
     },
     false, "cannot set COM1"},
};

class Reopen : public testing::TestWithParam<ReopenCase> {};

TEST_P(Reopen, onlyThroughTheLinkOfTheStart) {
  testing_support::ScopedEnv tracing("TREVANI_TRACE", "1");
  link_test::PtyGlove glove(1);
  link_test::RecordingMessages messages;
  SerialLink link(messages);
  DataGlove record;
  record.comport = 1;
  ASSERT_TRUE(link.OpenPort(record));
  glove.sim().Vanish();
  link.ReadPacket(record);
  ASSERT_TRUE(link.DeviceGone());
  link.ClosePort();

  const std::unique_ptr<sim::SimGlove> back = GetParam().setUp(glove);
  testing::internal::CaptureStderr();
  const bool reopened = link.ReopenPort();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reopened, GetParam().reopens) << said;
  EXPECT_EQ(link.IsOpen(), GetParam().reopens);
  EXPECT_THAT(said, testing::HasSubstr(GetParam().traceSays));
  EXPECT_THAT(said, testing::Not(testing::HasSubstr("/dev/ttyS")));
  EXPECT_TRUE(messages.shown.empty()) << "a return is quiet";
  if (back) {
    EXPECT_FALSE(link.DeviceGone());
    link.SendCommand("ssss");
    ASSERT_TRUE(back->WaitForCommands(1, 2000));
    EXPECT_EQ(link.PacketsSinceOpen(), 0u);
    ASSERT_TRUE(back->Send(sim::PacketBytes(sim::RawSample())));
    link.ReadPacket(record);
    EXPECT_EQ(link.PacketsSinceOpen(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Reopen, testing::ValuesIn(kReopenCases),
                         [](const testing::TestParamInfo<ReopenCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Reopen, portNeverOpened_opensNothing) {
  link_test::TestHome home;
  platform::SerialPort port;
  EXPECT_FALSE(port.Reopen());
  EXPECT_FALSE(port.IsOpen());
  home.Link(3, home.temp.File("unplugged"));
  EXPECT_FALSE(port.Open("COM3"));
  std::string error;
  auto glove = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(glove && glove->LinkAs(3, error)) << error;
  EXPECT_FALSE(port.Reopen()) << "a failed Open leaves nothing to come back to";
  EXPECT_FALSE(port.IsOpen());
}

// ---- writes ----------------------------------------------------------------------------------

TEST_F(PortRead, largeWrite_arrivesWholeAndInOrder) {
  std::vector<std::uint8_t> block(200000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  std::thread reader([this, &block] {
    const auto deadline = Clock::now() + 10s;
    while (glove_.sim().received().size() < block.size() && Clock::now() < deadline)
      glove_.sim().Receive(100);
  });
  EXPECT_EQ(port_.Write(block.data(), block.size()), block.size());
  reader.join();
  EXPECT_TRUE(glove_.sim().received() == block);
}

}  // namespace
