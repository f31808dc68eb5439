// A device opened by its path, as the set-up tools open another program's device: refused while
// anyone else has it, and left as it was found.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/device_holders.h"
#include "platform/serial_port.h"
#include "tests/link/pty_glove.h"
#include "tests/support/child_process.h"
#include "tests/support/device_holder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;
using Refusal = platform::SerialPort::Refusal;

TEST(SerialDevice, refusals_sayWhyAndWhoHoldsIt) {
  link_test::PtyGlove free(3);
  link_test::PtyGlove locked(4);
  link_test::PtyGlove open(5);
  platform::SerialPort lockHolder;
  ASSERT_TRUE(lockHolder.OpenDevice(locked.slavePath())) << lockHolder.LastError();
  testing_support::DeviceHolder program(open.slavePath());
  const std::string dangling = free.home().Link(8, free.home().temp.File("unplugged"));
  const std::string plainFile = free.home().temp.File("plain");
  std::ofstream(plainFile) << "not a device";

  struct Case {
    std::string path;
    Refusal refusal;
    std::string reason;
  };
  const Case cases[] = {
      {free.slavePath(), Refusal::kNone, ""},
      {free.home().temp.File("nothing"), Refusal::kMissing, "No such file"},
      {dangling, Refusal::kMissing, "the link points at nothing"},
      {plainFile, Refusal::kNotTerminal, ""},
      // Every program has /dev/null open: it is no terminal, not someone's device.
      {"/dev/null", Refusal::kNotTerminal, ""},
      {locked.slavePath(), Refusal::kHeld, "flock"},
      {open.slavePath(), Refusal::kHeld,
       "open in sleep (pid " + std::to_string(program.pid()) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::SerialPort port;
    EXPECT_EQ(port.OpenDevice(c.path), c.refusal == Refusal::kNone) << port.LastError();
    EXPECT_EQ(port.LastRefusal(), c.refusal) << port.LastError();
    EXPECT_THAT(port.LastError(), HasSubstr(c.reason));
  }
}

// The holders of a pseudo-terminal: a program that has its slave open counts; the process
// that serves it (holding its master, here this test with its simulated glove) does not.
TEST(SerialDevice, holders_nameOtherProgramsButNotTheLinesFarEnd) {
  link_test::PtyGlove glove(3);
  EXPECT_TRUE(platform::DeviceHolders(glove.slavePath()).empty());
  testing_support::DeviceHolder program(glove.slavePath());
  const std::vector<platform::DeviceHolder> holders = platform::DeviceHolders(glove.slavePath());
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].pid, program.pid());
  EXPECT_EQ(holders[0].program, "sleep");
  EXPECT_EQ(platform::HoldersText(holders), "sleep (pid " + std::to_string(program.pid()) + ")");
}

// Configured for the glove and used, the line is as it was found after Close; input that waited
// from before is dropped by reading it, and what comes after stays for the next reader.
TEST(SerialDevice, openedConfiguredAndClosed_lineAsFound_laterInputKept) {
  link_test::PtyGlove glove(3);
  const int line = open(glove.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(line, &before), 0);
  cfsetispeed(&before, B9600);
  cfsetospeed(&before, B9600);
  before.c_lflag |= ICANON | ECHO;
  before.c_iflag |= IXON | ICRNL;
  before.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(line, TCSANOW, &before), 0);
  ASSERT_EQ(tcgetattr(line, &before), 0);
  ASSERT_TRUE(glove.sim().Send(std::vector<std::uint8_t>{'o', 'l', 'd', '\n'}));
  std::this_thread::sleep_for(20ms);  // the bytes reach the slave's input a moment later

  {
    platform::SerialPort port;
    ASSERT_TRUE(port.OpenDevice(glove.slavePath())) << port.LastError();
    ASSERT_TRUE(port.Configure());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(port.DropWaitingInput(), 4u);
    const std::uint8_t start[] = {'s', 's', 's', 's'};
    EXPECT_EQ(port.Write(start, 4), 4u);
    EXPECT_TRUE(glove.sim().WaitForCommands(1, 2000));
    ASSERT_TRUE(glove.sim().Send(std::vector<std::uint8_t>{'n', 'e', 'w', '\n'}));
    std::this_thread::sleep_for(20ms);
  }

  termios after{};
  ASSERT_EQ(tcgetattr(line, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B9600);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  char got[16] = {};
  EXPECT_EQ(read(line, got, sizeof got), 4);
  EXPECT_STREQ(got, "new\n");
  close(line);
}

}  // namespace
