// The set-up library on Windows, under Wine: the COM ports that detect looks at (those the
// system lists, and the prefix's links dosdevices/comN made after it started), what a probe
// finds on each, the line settings that a tool's opening puts back, and the check's port and
// desktop lines. The gloves are the Linux peer's pseudo-terminals.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "glove/project.h"
#include "platform/folders.h"
#include "platform/serial_port.h"
#include "setup/add_glove.h"
#include "setup/check.h"
#include "setup/detect.h"
#include "tests/link/pty_glove.h"
#include "tools/sim/glove_stream.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// The ports that the serial drivers entered under SERIALCOMM: number, and whether the driver
// is the built-in ports' one (\Device\Serial<n>), as the system says it.
std::map<int, bool> SerialCommPorts() {
  std::map<int, bool> ports;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return ports;
  for (DWORD i = 0;; ++i) {
    char name[256], data[64];
    DWORD nameLength = sizeof name, dataLength = sizeof data - 1, type = 0;
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                      &dataLength) != ERROR_SUCCESS)
      break;
    data[dataLength] = '\0';
    if (type == REG_SZ && _strnicmp(data, "COM", 3) == 0)
      ports[std::atoi(data + 3)] = std::string(name).rfind("\\Device\\Serial", 0) == 0;
  }
  RegCloseKey(key);
  return ports;
}

const setup::FoundDevice* Shown(const std::vector<setup::FoundDevice>& devices,
                                const std::string& shown) {
  for (const setup::FoundDevice& device : devices)
    if (device.shown == shown) return &device;
  return nullptr;
}

// A glove that streams the same sample for as long as it is asked to.
struct StreamingGlove {
  explicit StreamingGlove(int comport)
      : pty(comport), stream(pty.sim(), 100, [](double) { return sim::RawSample(); }) {
    stream.Start();
  }
  ~StreamingGlove() { stream.Stop(); }
  link_test::PtyGlove pty;
  sim::GloveStream stream;
};

// ---- the listing -----------------------------------------------------------------------------

// Every port of SERIALCOMM, and the links that the test makes in the prefix (which SERIALCOMM
// and the object manager never learn of), each once, by number; the built-in ones are listed
// but probed only with --all.
TEST(Win32Listing, systemPortsAndPrefixLinks_eachOnceByNumber) {
  link_test::PtyGlove five(5), twelve(12);
  const std::map<int, bool> system = SerialCommPorts();
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "--all" : "without --all");
    setup::DetectOptions options;
    options.all = all;
    const std::vector<setup::FoundDevice> devices = setup::ListDevices(options);
    for (std::size_t i = 1; i < devices.size(); ++i)
      EXPECT_LT(devices[i - 1].linkedPort, devices[i].linkedPort) << "by number, each once";
    for (const auto& [number, builtIn] : system) {
      const setup::FoundDevice* device = Shown(devices, "COM" + std::to_string(number));
      ASSERT_NE(device, nullptr) << "SERIALCOMM's COM" << number;
      EXPECT_EQ(device->probe, all || !builtIn) << device->shown;
    }
    struct Expected {
      const char* shown;
      const char* path;  // as it opens: from COM10 on through the device namespace
      int port;
    };
    for (const Expected& expected : {Expected{"COM5", "COM5", 5}, {"COM12", "//./COM12", 12}}) {
      const setup::FoundDevice* device = Shown(devices, expected.shown);
      ASSERT_NE(device, nullptr) << expected.shown << " is missing";
      EXPECT_EQ(device->path, expected.path);
      EXPECT_EQ(device->real, expected.shown);
      EXPECT_EQ(device->linkedPort, expected.port);
      EXPECT_TRUE(device->probe);
      EXPECT_EQ(device->state, setup::DeviceState::kNotProbed);
    }
  }
}

// Named ports, in any of the forms the system takes, are the only ones looked at, each once and
// in the order named; a name that is no port's is looked at as it is.
TEST(Win32Listing, namedPorts_eachOnceInTheOrderNamed) {
  setup::DetectOptions options;
  options.devices = {"com7", "\\\\.\\COM7", "//./COM12", "COM40", "COM0", "not-a-port"};
  struct Expected {
    const char* shown;
    const char* path;
    int port;
  };
  const Expected expected[] = {{"COM7", "COM7", 7},
                               {"COM12", "//./COM12", 12},
                               {"COM40", "//./COM40", 40},
                               {"COM0", "COM0", 0},
                               {"not-a-port", "not-a-port", 0}};
  const std::vector<setup::FoundDevice> devices = setup::ListDevices(options);
  ASSERT_EQ(devices.size(), std::size(expected));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    SCOPED_TRACE(expected[i].shown);
    EXPECT_EQ(devices[i].shown, expected[i].shown);
    EXPECT_EQ(devices[i].path, expected[i].path);
    EXPECT_EQ(devices[i].linkedPort, expected[i].port);
    EXPECT_TRUE(devices[i].probe);
  }
}

// ---- probing ---------------------------------------------------------------------------------

// The streaming glove answers and is stopped again; a silent one and an absent port say so,
// each with what to do; the answered port is suggested as itself unless a glove has it.
TEST(Win32Probe, answeredSilentAndMissing_withTheirFixesAndSuggestion) {
  StreamingGlove streaming(5);
  link_test::PtyGlove silent(6);
  setup::DetectOptions options;
  options.devices = {"COM5", "COM6", "COM40"};
  link_test::RecordingMessages messages;
  Project project(messages);
  const std::vector<setup::FoundDevice> devices = setup::Detect(project, options);
  ASSERT_EQ(devices.size(), 3u);
  struct Expected {
    setup::DeviceState state;
    const char* fix;
    int suggested;
  };
  const Expected expected[] = {
      {setup::DeviceState::kAnswered, "", 5},
      {setup::DeviceState::kNoAnswer, "switch the glove on", 0},
      {setup::DeviceState::kMissing, "plug the glove in", 0},
  };
  for (std::size_t i = 0; i < devices.size(); ++i) {
    SCOPED_TRACE(devices[i].shown);
    EXPECT_EQ(devices[i].state, expected[i].state) << devices[i].reason;
    EXPECT_THAT(devices[i].fix, StartsWith(expected[i].fix));
    EXPECT_EQ(devices[i].suggestedPort, expected[i].suggested);
  }
  EXPECT_GE(devices[0].packets, 50);
  EXPECT_TRUE(streaming.pty.sim().WaitForCommands(2, 2000));
  EXPECT_EQ(streaming.pty.sim().commands().back(), sim::Command::Stop);
  EXPECT_FALSE(streaming.stream.streaming());

  project.AddGlove("registered", 5, 0);
  std::vector<setup::FoundDevice> again = {devices[0]};
  setup::SuggestPorts(project, again);
  EXPECT_EQ(again[0].suggestedPort, 0) << "COM5 is a glove's port already";
  EXPECT_EQ(setup::NextFreePort(project), 1);
}

// ---- the line settings -----------------------------------------------------------------------

// What a pseudo-terminal keeps of a line (it always has 8 data bits and no parity): the speed,
// the stop bits, software flow control.
struct Line {
  DWORD baud;
  BYTE stop;
  bool xonXoff;
};

bool ReadLine(const char* port, Line& line) {
  const HANDLE handle =
      CreateFileA(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  const bool ok = GetCommState(handle, &dcb);
  line = {dcb.BaudRate, dcb.StopBits, dcb.fOutX && dcb.fInX};
  CloseHandle(handle);
  return ok;
}

bool WriteLine(const char* port, const Line& line) {
  const HANDLE handle =
      CreateFileA(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  bool ok = GetCommState(handle, &dcb);
  dcb.BaudRate = line.baud;
  dcb.StopBits = line.stop;
  dcb.fOutX = dcb.fInX = line.xonXoff;
  ok = ok && SetCommState(handle, &dcb);
  CloseHandle(handle);
  return ok;
}

// A tool's opening (OpenDevice) puts back at Close the line that it found; the run's opening
// (Open) leaves the glove's settings, which shows that the check sees the difference.
TEST(Win32OpenDevice, closePutsBackTheLineFound_aRunsOpeningLeavesItSet) {
  link_test::PtyGlove glove(5);
  const Line other{9600, TWOSTOPBITS, true};
  struct Case {
    const char* name;
    bool tool;
    Line after;
  };
  const Case cases[] = {
      {"OpenDevice", true, other},
      {"Open", false, {115200, ONESTOPBIT, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteLine("COM5", other));
    Line found{};
    ASSERT_TRUE(ReadLine("COM5", found));
    ASSERT_EQ(found.baud, other.baud);
    ASSERT_EQ(found.stop, other.stop);
    ASSERT_EQ(found.xonXoff, other.xonXoff);
    platform::SerialPort port;
    ASSERT_TRUE(c.tool ? port.OpenDevice("COM5") : port.Open("COM5")) << port.LastError();
    EXPECT_EQ(port.LastRefusal(), platform::SerialPort::Refusal::kNone);
    ASSERT_TRUE(port.Configure()) << port.LastError();
    Line set{};
    port.Close();
    ASSERT_TRUE(ReadLine("COM5", set));
    EXPECT_EQ(set.baud, c.after.baud);
    EXPECT_EQ(set.stop, c.after.stop);
    EXPECT_EQ(set.xonXoff, c.after.xonXoff);
  }
}

// ---- the check -------------------------------------------------------------------------------

const setup::CheckLine* LineStarting(const std::vector<setup::CheckLine>& lines,
                                     const std::string& start) {
  for (const setup::CheckLine& line : lines)
    if (line.text.rfind(start, 0) == 0) return &line;
  return nullptr;
}

// A glove's port that opens, one from COM10 on, one that is not there (its FAIL line says how
// to move the glove to its real port, with no link to make), and the desktop. No glove answers
// on the ports that open, so those fail too: a port is not all set until a glove has answered.
TEST(Win32Check, portLinesWithTheirFixes_andTheInputDesktop) {
  link_test::PtyGlove five(5), twelve(12);
  link_test::RecordingMessages messages;
  Project project(messages);
  project.AddGlove("here", 5, 0);
  project.AddGlove("far", 12, 0);
  project.AddGlove("gone", 40, 1);
  Project::FileState state;
  state.read = platform::ReadResult::kMissing;  // the project file line is not looked at
  const std::vector<setup::CheckLine> lines = setup::CheckSetup(project, state);
  struct Expected {
    const char* start;
    setup::CheckLine::Verdict verdict;
    const char* fix;
  };
  const Expected expected[] = {
      {"glove 1 \"here\": COM5: a serial port that this user can open", setup::CheckLine::kFail,
       "switch the glove on and see that its cable is in; or find the port that the glove is on "
       "with zervo-project detect, then move the glove there: zervo-project edit 1 --port N"},
      {"glove 2 \"far\": COM12 (//./COM12): a serial port", setup::CheckLine::kFail,
       "switch the glove on and see that its cable is in; or find the port that the glove is on "
       "with zervo-project detect, then move the glove there: zervo-project edit 2 --port N"},
      {"glove 3 \"gone\": COM40 (//./COM40): no such device", setup::CheckLine::kFail,
       "plug the glove in (its port comes with its adapter); or find the port that the glove is "
       "on with zervo-project detect, then move the glove there: zervo-project edit 3 --port N"},
      {"desktop: the input desktop \"Default\", a screen of 1280 x 1024", setup::CheckLine::kOk,
       ""},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.start);
    const setup::CheckLine* line = LineStarting(lines, e.start);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->verdict, e.verdict) << line->text;
    EXPECT_EQ(line->fix, e.fix);
  }
  EXPECT_TRUE(setup::AnyFailed(lines));
  EXPECT_EQ(LineStarting(lines, "sound"), nullptr) << "the system's tone has nothing to check";
}

// ---- registering -----------------------------------------------------------------------------

// As the set-up window registers a listed port (its name as the device): the glove goes on that
// port and no link is made; a device that is another port, or no port, is refused, unsaved.
TEST(Win32AddGlove, aListedPortRegistersAsItself_anotherPortIsRefused) {
  DeleteFileA(Project::FileName().c_str());
  link_test::RecordingMessages messages;
  Project project(messages);
  const Project::FileState state = project.Load();
  struct Case {
    const char* device;
    int port;
    const char* error;  // empty: added
  };
  const Case cases[] = {
      {"COM5", 5, ""},
      {"", 6, ""},
      {"//./COM12", 12, ""},
      {"COM7", 5, "the glove's device COM7 is port 7 itself: register it on port 7, not port 5"},
      {"/dev/ttyUSB0", 5, "no COM port is named /dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    setup::AddRequest request;
    request.label = "glove";
    request.port = c.port;
    request.device = c.device;
    setup::AddedGlove added;
    std::string error;
    const bool done = setup::AddGlove(project, state, request, added, error);
    EXPECT_EQ(done, *c.error == '\0') << error;
    EXPECT_THAT(error, StartsWith(c.error));
    if (!done) {
      EXPECT_EQ(added.id, 0);
    }
  }
  Project saved(messages);
  saved.Load();
  ASSERT_EQ(saved.gloves.size(), 3u);
  EXPECT_EQ(saved.gloves[0].comport, 5);
  EXPECT_EQ(saved.gloves[1].comport, 6);
  EXPECT_EQ(saved.gloves[2].comport, 12);
  EXPECT_EQ(GetFileAttributesA(platform::ConfigPath("ports").c_str()), INVALID_FILE_ATTRIBUTES)
      << "no port links on Windows";
  EXPECT_TRUE(messages.shown.empty());
  DeleteFileA(Project::FileName().c_str());
}

}  // namespace
