// The Win32 serial port under Wine, on a pseudo-terminal that Wine reaches as COM<n> through
// $WINEPREFIX/dosdevices/com<n>: port names, open and set failures, the COMMTIMEOUTS read
// rules, a binary line whatever the port's last user left, and a device that vanishes during a
// read and comes back.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "glove/data_glove.h"
#include "link/serial_link.h"
#include "platform/serial_port.h"
#include "tests/link/pty_glove.h"
#include "tests/windows/unix_command.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ElementsAre;

// Makes $WINEPREFIX/dosdevices/com<comport> a link to `target` (or removes it: empty target).
void LinkPort(int comport, const std::string& target) {
  const std::string link = wine_test::WinePrefix() + "/dosdevices/com" + std::to_string(comport);
  const std::string command =
      target.empty() ? "rm -f '" + link + "'" : "ln -sfn '" + target + "' '" + link + "'";
  int status = -1;
  std::string output;
  ASSERT_TRUE(wine_test::RunUnixCommand(command, status, output)) << command;
  ASSERT_EQ(status, 0) << command << ": " << output;
}

class WinePrefixRequired : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(wine_test::WinePrefix().empty()) << "run under Wine with WINEPREFIX set";
  }
};

// ---- port names ------------------------------------------------------------------------------

class PortByNumber : public testing::TestWithParam<int> {};

// COM9 is opened as "COM9", COM10 as "//./COM10"; both carry the commands exactly.
TEST_P(PortByNumber, openPort_reachesGlove_andCommandsArriveExactly) {
  link_test::PtyGlove glove(GetParam());
  link_test::RecordingMessages messages;
  SerialLink link(messages);
  DataGlove record;
  record.comport = GetParam();
  ASSERT_TRUE(link.OpenPort(record));
  link.SendCommand("ssss");
  link.SendCommand("eeee");
  link.ClosePort();
  ASSERT_TRUE(glove.sim().WaitForCommands(2, 3000));
  EXPECT_EQ(std::string(glove.sim().received().begin(), glove.sim().received().end()), "sssseeee");
  EXPECT_THAT(glove.sim().commands(), ElementsAre(sim::Command::Start, sim::Command::Stop));
  EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Com9AndCom10, PortByNumber, testing::Values(9, 10));

// From COM10 on the plain name is no device name: only the device namespace reaches the port.
TEST(PortName, com10_opensOnlyThroughDeviceNamespace) {
  link_test::PtyGlove glove(10);
  platform::SerialPort port;
  EXPECT_FALSE(port.Open("COM10"));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.LastError().empty());
  EXPECT_TRUE(port.Open("//./COM10")) << port.LastError();
  port.Close();
  EXPECT_TRUE(port.Open("\\\\.\\COM10")) << port.LastError();
}

// ---- open and set failures -------------------------------------------------------------------

struct OpenFailure {
  const char* name;
  int comport;
  const char* target;  // what dosdevices/com<n> points at; empty: no link
  const char* warning;
};

void PrintTo(const OpenFailure& c, std::ostream* out) { *out << c.name; }

const OpenFailure kOpenFailures[] = {
    {"noSuchPort", 20, "", "Warning: Cannot open selected comport"},
    {"unpluggedAdapter", 21, "/dev/trevani-no-such-device",
     "Warning: Cannot open selected comport"},
    // Opens, but is no serial line: its settings cannot be read.
    {"notASerialLine", 22, "/dev/null", "Warning: Cannot set selected comport"},
};

class OpenPortFailure : public WinePrefixRequired,
                        public testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenPortFailure, showsOneWarning_andLeavesPortClosed) {
  const OpenFailure& c = GetParam();
  LinkPort(c.comport, c.target);
  link_test::RecordingMessages messages;
  SerialLink link(messages);
  DataGlove record;
  record.comport = c.comport;
  EXPECT_FALSE(link.OpenPort(record));
  EXPECT_THAT(messages.shown, ElementsAre(c.warning));
  // A port that opened but could not be set is released, so a later run can have it.
  EXPECT_FALSE(link.port().IsOpen());
  LinkPort(c.comport, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenPortFailure, testing::ValuesIn(kOpenFailures),
                         [](const testing::TestParamInfo<OpenFailure>& info) {
                           return std::string(info.param.name);
                         });

// ---- read time-outs --------------------------------------------------------------------------

sim::Script Trickle(std::size_t bytes, std::chrono::milliseconds every) {
  sim::Script script;
  for (std::size_t i = 0; i < bytes; ++i) script.push_back({{std::uint8_t(i + 1)}, every});
  return script;
}

struct ReadCase {
  const char* name;
  int intervalMs;
  int totalMs;
  sim::Script script;
  std::size_t asked;
  std::size_t gotAtLeast;
  std::size_t gotAtMost;
  double secondsAtLeast;
  double secondsBelow;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

const ReadCase kReadCases[] = {
    // Nothing comes: the read ends, empty, when its total time-out has run.
    {"silentLine_endsAtTotalTimeout", 100, 600, {}, 17, 0, 0, 0.595, 2.0},
    // The interval rule starts with the first byte: a slow start does not end the read.
    {"lateFirstByte_readWaitsForIt", 100, 3000, {{{1, 2, 3, 4}, 400ms}}, 4, 4, 4, 0.395, 2.0},
    // Bytes 40 ms apart keep the read going until all came.
    {"bytesCloserThanInterval_keepReadGoing", 100, 5000, Trickle(10, 40ms), 10, 10, 10, 0.0, 2.0},
    // A gap of 300 ms after five bytes ends the read with those five.
    {"gapLongerThanInterval_endsReadWithWhatCame",
     100,
     5000,
     {{{1, 2, 3, 4, 5}}, {{6, 7, 8, 9, 10}, 300ms, true}},
     10,
     5,
     5,
     0.0,
     0.3},
    // The total time-out counts from the start of the call, also while bytes keep coming.
    {"steadyBytes_stillEndAtTotalTimeoutFromCallStart", 100, 500, Trickle(25, 40ms), 25, 1, 24,
     0.495, 1.5},
};

// A port opened on the simulated glove as COM3 and set up.
class PortLine : public WinePrefixRequired {
 protected:
  void SetUp() override {
    WinePrefixRequired::SetUp();
    ASSERT_TRUE(port_.Open("COM3")) << port_.LastError();
    ASSERT_TRUE(port_.Configure()) << port_.LastError();
  }
  link_test::PtyGlove glove_{3};
  platform::SerialPort port_;
  std::uint8_t buffer_[64] = {};
};

class PortRead : public PortLine, public testing::WithParamInterface<ReadCase> {};

TEST_P(PortRead, readEndsByTheTimeoutRules) {
  const ReadCase& c = GetParam();
  port_.SetTimeouts(c.intervalMs, c.totalMs);
  sim::Player player(glove_.sim(), c.script);
  const auto start = Clock::now();
  const std::size_t got = port_.Read(buffer_, c.asked);
  const double seconds = link_test::SecondsSince(start);
  EXPECT_GE(got, c.gotAtLeast);
  EXPECT_LE(got, c.gotAtMost);
  for (std::size_t i = 0; i < got && !c.script.empty(); ++i)
    EXPECT_EQ(buffer_[i], i + 1) << "byte " << i;
  EXPECT_GE(seconds, c.secondsAtLeast);
  EXPECT_LT(seconds, c.secondsBelow);
  EXPECT_TRUE(player.Wait());
}

INSTANTIATE_TEST_SUITE_P(Rules, PortRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           return std::string(info.param.name);
                         });

// What came before a gap is not lost: the next read starts with the bytes after it.
TEST_F(PortLine, afterGap_nextReadStartsWithLaterBytes) {
  port_.SetTimeouts(100, 5000);
  sim::Player player(glove_.sim(), {{{1, 2, 3, 4, 5}}, {{6, 7, 8, 9, 10}, 300ms, true}});
  EXPECT_EQ(port_.Read(buffer_, 10), 5u);
  EXPECT_EQ(port_.Read(buffer_, 10), 5u);
  EXPECT_EQ(buffer_[0], 6);
  EXPECT_TRUE(player.Wait());
}

// Another thread's Wake ends a read of a silent line at once (it cancels the read), and a wake
// between reads ends the next one; it is taken by that read, so later reads wait again.
TEST_F(PortLine, wake_endsTheSilentReadAtOnce_thenReadsWaitAgain) {
  port_.SetTimeouts(100, 4000);
  std::thread waker([this] {
    std::this_thread::sleep_for(200ms);
    port_.Wake();
  });
  auto start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 17), 0u);
  const double woken = link_test::SecondsSince(start);
  waker.join();
  EXPECT_GE(woken, 0.19);
  EXPECT_LT(woken, 0.6);
  port_.Wake();
  start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 17), 0u);
  EXPECT_LT(link_test::SecondsSince(start), 0.2) << "a wake before the read";
  port_.SetTimeouts(100, 300);
  start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 17), 0u);
  EXPECT_GE(link_test::SecondsSince(start), 0.29) << "the wake was taken";
}

// The glove is unplugged during a read: that read ends empty, at once (the overlapped read
// fails on Windows and Wine alike), and every read after it takes its whole time-out and sleeps
// through it.
TEST_F(PortLine, vanishedDevice_laterReadsWaitOutTimeout_withoutSpinning) {
  port_.SetTimeouts(100, 700);
  std::thread unplug([this] {
    std::this_thread::sleep_for(150ms);
    glove_.sim().Vanish();
  });
  const auto start = Clock::now();
  EXPECT_EQ(port_.Read(buffer_, 17), 0u);
  const double first = link_test::SecondsSince(start);
  unplug.join();

  const auto cpuBefore = link_test::ThreadCpuTime();
  for (int i = 0; i < 3; ++i) {
    const auto again = Clock::now();
    EXPECT_EQ(port_.Read(buffer_, 1), 0u);
    EXPECT_GE(link_test::SecondsSince(again), 0.695) << "read " << i + 2;
  }
  const auto cpu = link_test::ThreadCpuTime() - cpuBefore;

  EXPECT_TRUE(port_.Gone());
  EXPECT_LT(first, 2.0);
  // A loop on a line that hung up would burn the whole 2.1 s.
  EXPECT_LT(cpu, 100ms) << cpu.count() << " us of CPU";
}

// ---- the line's settings --------------------------------------------------------------------

// The port's line as another handle on it reads it back (Wine lets a second handle in).
DCB LineOf(const char* name) {
  DCB line;
  ZeroMemory(&line, sizeof line);
  line.DCBlength = sizeof line;
  const HANDLE handle =
      CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  if (handle == INVALID_HANDLE_VALUE) return line;
  EXPECT_TRUE(GetCommState(handle, &line));
  CloseHandle(handle);
  return line;
}

// A port whose last user left software flow control on: Configure makes it a binary line again,
// so that 0x11 and 0x13 in packets reach the glove record. (Wine keeps the other fields of the
// DCB only as far as the terminal underneath has them; these are the ones it reports.)
TEST_F(PortLine, configure_turnsSoftwareFlowControlOff_andTheLineIsBinary) {
  port_.Close();
  {
    const HANDLE handle =
        CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DCB line;
    ZeroMemory(&line, sizeof line);
    line.DCBlength = sizeof line;
    ASSERT_TRUE(GetCommState(handle, &line));
    line.fOutX = TRUE;
    line.fInX = TRUE;
    ASSERT_TRUE(SetCommState(handle, &line));
    CloseHandle(handle);
  }
  const DCB left = LineOf("COM3");
  ASSERT_TRUE(left.fOutX && left.fInX) << "Wine did not keep the flow control it was given";

  ASSERT_TRUE(port_.Open("COM3")) << port_.LastError();
  ASSERT_TRUE(port_.Configure()) << port_.LastError();
  const DCB line = LineOf("COM3");
  EXPECT_TRUE(line.fBinary);
  EXPECT_FALSE(line.fOutX);
  EXPECT_FALSE(line.fInX);
  EXPECT_FALSE(line.fNull);
  EXPECT_FALSE(line.fErrorChar);
  EXPECT_FALSE(line.fDsrSensitivity);
  EXPECT_EQ(line.BaudRate, static_cast<DWORD>(CBR_115200));
  EXPECT_EQ(line.ByteSize, 8);

  // The bytes that software flow control would take pass through.
  port_.SetTimeouts(100, 2000);
  ASSERT_TRUE(glove_.sim().Send({0x11, 0x13, 0x00, 0x20}));
  ASSERT_EQ(port_.Read(buffer_, 4), 4u);
  EXPECT_THAT(std::vector<std::uint8_t>(buffer_, buffer_ + 4), ElementsAre(0x11, 0x13, 0x00, 0x20));
}

// ---- the glove unplugged and plugged back in -------------------------------------------------

// The peer's pseudo-terminal goes away during a run, and a new one is linked as the same com3:
// the link finds the device gone, cannot open the port while it is away, and opens it again once
// the new device is there, without a message; the run then goes on there.
TEST(PortReplug, vanishedPeer_thenNewPeerAsTheSameCom3_linkReopensAndTheRunGoesOn) {
  auto glove = std::make_unique<link_test::PtyGlove>(3);
  link_test::RecordingMessages messages;
  SerialLink link(messages);
  DataGlove record;
  record.comport = 3;
  ASSERT_TRUE(link.OpenPort(record));
  link.port().SetTimeouts(100, 700);
  link.SendCommand("ssss");
  ASSERT_TRUE(glove->sim().WaitForCommands(1, 3000));

  glove->sim().Vanish();
  link.ReadPacket(record);
  EXPECT_TRUE(link.DeviceGone());
  link.ClosePort();
  LinkPort(3, "/dev/trevani-unplugged");  // the device's node is gone with it
  EXPECT_FALSE(link.ReopenPort());

  std::string error;
  auto back = sim::SimGlove::OpenPty(error);
  ASSERT_TRUE(back) << error;
  ASSERT_TRUE(back->LinkAs(3, error)) << error;
  ASSERT_TRUE(link.ReopenPort()) << link.port().LastError();
  EXPECT_FALSE(link.DeviceGone());
  link.SendCommand("ssss");
  ASSERT_TRUE(back->WaitForCommands(1, 3000));
  sim::RawSample tilt;
  sim::SetTilt(tilt, 45, 0);
  const DataGlove before = record;
  ASSERT_TRUE(back->Send(sim::PacketBytes(tilt)));
  link.ReadPacket(record);
  EXPECT_NE(link_test::WhichArrived(before, record, {}), link_test::kNone)
      << "a packet from the new device reached the glove record";
  link.SendCommand("eeee");
  link.ClosePort();
  ASSERT_TRUE(back->WaitForCommands(2, 3000));
  EXPECT_THAT(back->commands(), ElementsAre(sim::Command::Start, sim::Command::Stop));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
