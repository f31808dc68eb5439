// zervo-sim as a program: started as a user would, found through its port link, driven by the
// program's own serial link, and stopped with a signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/serial_link.h"
#include "platform/folders.h"
#include "tests/link/pty_glove.h"
#include "tests/support/child_process.h"
#include "tools/sim/glove_packet.h"
#include "trevani_version.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// One run of zervo-sim with its standard output and error read through pipes.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) {
    int out[2], err[2];
    // Close-on-exec keeps the pipes' own descriptors out of the new program; the copies that dup2
    // makes as 1 and 2 do not inherit the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      const int null = open("/dev/null", O_RDONLY);
      // Standard input is empty, so the program cannot take keys from the terminal the tests run
      // in.
      dup2(null, 0);
      std::vector<char*> argv{const_cast<char*>(ZERVO_SIM_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      // execv finds the end of the arguments by this null pointer.
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers copied from
      // the test program, and 127 is the shell's status for a command not found.
      _exit(127);
    }
    // The parent has to give up its write ends, or Rest would never see the end of the output
    // after the child exits.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~SimProcess() {
    // A status of 0 or more means that the child has been waited for; its process number may then
    // belong to another process and must not be signalled.
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  // The first line of standard output, waiting up to five seconds for it.
  std::string FirstLine() {
    std::string line;
    char c;
    // Read byte by byte, so that nothing after the line end is taken and Output can still return
    // it. On a timeout or at the end of the output the line so far is returned, perhaps empty.
    while (line.find('\n') == std::string::npos) {
      pollfd entry{out_, POLLIN, 0};
      if (poll(&entry, 1, 5000) <= 0 || read(out_, &c, 1) != 1) break;
      line += c;
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  void Signal(int number) { kill(pid_, number); }
  // The exit status, or -1 when it did not exit by itself within five seconds.
  int Wait() {
    // The status is kept, so a later call, or the destructor, does not wait for the same child
    // twice.
    if (status_ < 0) status_ = testing_support::AwaitExit(pid_, 5000);
    return status_;
  }
  // Reads until the other end is closed, so it blocks while the program runs: call it after Wait.
  std::string Rest(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
  std::string Output() { return Rest(out_); }
  std::string Errors() { return Rest(err_); }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int status_ = -1;
};

TEST(ZervoSim, help_explainsEveryOption) {
  SimProcess sim({"--help"});
  // Nothing reads the pipe during the wait, so the help text has to fit into the pipe's buffer.
  EXPECT_EQ(sim.Wait(), 0);
  const std::string help = sim.Output();
  for (const char* option : {"--link N", "--device PATH", "--socket PATH", "--rate N", "--tilt X,Y",
                             "--bend", "--raw", "--timeline FILE", "--interactive", "--verbose",
                             "ssss", "eeee", "Timeline file", "Interactive keys"})
    EXPECT_THAT(help, HasSubstr(option));
}

TEST(ZervoSim, version_printsTheProjectVersion) {
  SimProcess sim({"--version"});
  EXPECT_EQ(sim.Wait(), 0);
  EXPECT_EQ(sim.Output(), std::string("zervo-sim ") + TREVANI_VERSION + "\n");
}

TEST(ZervoSim, badArguments_exitWithUsageHint) {
  // Values out of range, too few values, a missing value, a value given to a plain switch, an
  // unknown option, and options that exclude each other: all end with status 2.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--rate", "0"},
                                             {"--tilt", "1"},
                                             {"--tilt", "200,0"},
                                             {"--bend", "1,2,3"},
                                             {"--raw", "0,0,0,0,0,0,0,1024"},
                                             {"--link", "x"},
                                             {"--link"},
                                             {"--verbose=yes"},
                                             {"--version=1"},
                                             {"--frobnicate"},
                                             {"--interactive", "--timeline", "t"},
                                             {"--socket", ""},
                                             {"--socket", "s", "--device", "d"}}) {
    SimProcess sim(args);
    EXPECT_EQ(sim.Wait(), 2) << args[0];
    EXPECT_THAT(sim.Errors(), HasSubstr("zervo-sim --help")) << args[0];
  }
}

// A glove on COM3 reaches zervo-sim through its link and gets the tilt and bend it was given.
TEST(ZervoSim, linkedAsCom3_streamsGivenValuesToTheLink) {
  // Declared before the process, so that the process is stopped before the folder goes away.
  link_test::TestHome home;
  SimProcess sim(
      {"--link", "3", "--tilt", "40,-35", "--bend", "0,60,0,0,0", "--rate", "200", "--verbose"});
  // Waiting for this line also tells the test that the program is ready and its link can be read.
  const std::string device = sim.FirstLine();
  ASSERT_THAT(device, HasSubstr("/dev/pts/"));
  const std::string link = platform::ConfigFolder() + "/ports/COM3";
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);

  link_test::RecordingMessages messages;
  SerialLink serial(messages);
  DataGlove glove;
  glove.comport = 3;
  ASSERT_TRUE(serial.OpenPort(glove));
  serial.SendCommand("ssss");
  // Twice the averaging window, so the glove's values rest on streamed packets alone.
  for (int i = 0; i < 2 * DataGlove::kWindow; ++i) serial.ReadPacket(glove);
  serial.SendCommand("eeee");
  serial.ClosePort();
  EXPECT_NEAR(glove.angle[0], 40, 0.01);
  EXPECT_NEAR(glove.angle[1], -35, 0.01);
  // 60 % is sent as the whole reading 614 of 1024, which is 59.96 %, hence the 0.05.
  EXPECT_NEAR(glove.flex[1], 60, 0.05);
  EXPECT_NEAR(glove.flex[0], 0, 0.05);

  // Gives the program time to receive and report "eeee" before the signal ends it.
  std::this_thread::sleep_for(200ms);
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
  // symlink_status looks at the link itself. Following it would report a leftover link as absent
  // too, since its terminal is gone by now.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)))
      << "the link is removed at exit";
  const std::string said = sim.Errors();
  EXPECT_THAT(said, HasSubstr("received ssss"));
  EXPECT_THAT(said, HasSubstr("received eeee"));
}

// The far end of a virtual machine's serial adapter: the machine listens, zervo-sim connects
// once it does (here a moment after zervo-sim started) and behaves there as on a terminal.
TEST(ZervoSim, socket_connectsOnceListened_streamsOnSsss) {
  link_test::TestHome home;
  const std::string path = home.temp.File("glove.sock");
  SimProcess sim({"--socket", path, "--tilt", "40,0", "--rate", "200"});
  // The socket does not exist yet, so zervo-sim has to keep trying instead of giving up at the
  // first refusal.
  std::this_thread::sleep_for(300ms);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  pollfd waiting{listener, POLLIN, 0};
  // A listening socket becomes readable when a connection is waiting to be accepted.
  ASSERT_EQ(poll(&waiting, 1, 5000), 1) << "zervo-sim never connected";
  const int cable = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  // Closing the listener does not touch the connection already accepted.
  close(listener);
  ASSERT_GE(cable, 0);
  // With a socket the first line is the path it was given, where --link prints the terminal's
  // name.
  EXPECT_EQ(sim.FirstLine(), path);

  // Nothing before "ssss"; whole packets of the given tilt after it.
  pollfd idle{cable, POLLIN, 0};
  // At 200 packets a second, 200 ms of silence stand for about 40 packets not sent.
  EXPECT_EQ(poll(&idle, 1, 200), 0) << "a packet before \"ssss\"";
  ASSERT_EQ(write(cable, "ssss", 4), 4);
  sim::RawSample tilted;
  sim::SetTilt(tilted, 40, 0);
  const std::vector<std::uint8_t> packet = sim::PacketBytes(tilted);
  std::vector<std::uint8_t> got;
  const auto end = std::chrono::steady_clock::now() + 5s;
  // A read may return part of a packet or several, so bytes are gathered until two packets' worth
  // has come or five seconds have passed.
  while (got.size() < 2 * packet.size() && std::chrono::steady_clock::now() < end) {
    pollfd entry{cable, POLLIN, 0};
    std::uint8_t buffer[256];
    if (poll(&entry, 1, 1000) != 1) continue;
    const ssize_t n = read(cable, buffer, sizeof buffer);
    if (n <= 0) break;
    got.insert(got.end(), buffer, buffer + n);
  }
  ASSERT_GE(got.size(), 2 * packet.size());
  // The very first byte after "ssss" must begin a packet.
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + packet.size()), packet);
  close(cable);
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
}

// A timeline restarts with each "ssss".
TEST(ZervoSim, timeline_drivesValuesFromEachStart) {
  link_test::TestHome home;
  const std::string file = home.temp.File("wave.txt");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the program starts.
  std::ofstream(file) << "0 tilt 0 0\n0.3 tilt -50 0   # right\n";
  SimProcess sim({"--link", "4", "--timeline", file, "--rate", "200"});
  ASSERT_FALSE(sim.FirstLine().empty());

  link_test::RecordingMessages messages;
  SerialLink serial(messages);
  DataGlove glove;
  glove.comport = 4;
  ASSERT_TRUE(serial.OpenPort(glove));
  // The second run shows the restart: had the time gone on from the first, it would begin at -50
  // instead of 0.
  for (int run = 0; run < 2; ++run) {
    serial.SendCommand("ssss");
    // Filling the whole window pushes out the values of the run before. At 200 a second ten
    // packets take about 0.05 s, well before the change at 0.3 s.
    for (int i = 0; i < DataGlove::kWindow; ++i) serial.ReadPacket(glove);
    EXPECT_NEAR(glove.angle[0], 0, 0.01) << "run " << run;
    // Half a second more goes past 0.3 s and leaves enough packets at -50 to fill the window.
    const auto start = std::chrono::steady_clock::now();
    while (link_test::SecondsSince(start) < 0.5) serial.ReadPacket(glove);
    EXPECT_NEAR(glove.angle[0], -50, 0.01) << "run " << run;
    serial.SendCommand("eeee");
    std::this_thread::sleep_for(100ms);
    // What was on its way when eeee went out.
    serial.port().SetTimeouts(100, 200);
    // Left in the line, these packets at -50 would be read as the start of the next run.
    std::uint8_t rest[4096];
    while (serial.port().Read(rest, sizeof rest) > 0) {
    }
    // ReadPacket in the next run needs the link's own timeouts back.
    serial.port().SetTimeouts(SerialLink::kReadIntervalMs, SerialLink::kReadTotalMs);
  }
  // SIGINT, which Ctrl-C sends, must end the program with status 0 just as SIGTERM does in the
  // other tests.
  sim.Signal(SIGINT);
  EXPECT_EQ(sim.Wait(), 0);
}

}  // namespace
