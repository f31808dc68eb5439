// The set-up program as a user starts it, on a session bus that takes the connection and never
// answers: the toolkit's own start must not wait on that bus, so the window comes up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/child_process.h"  // AwaitExit
#include "tests/support/scoped_env.h"
#include "tests/support/silent_bus.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

// True once a visible window of that title is on the test's X server.
bool WindowShown(const std::string& title) {
  const std::string command =
      "xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(SetupStart, silentSessionBus_windowComesUpAllTheSame) {
  testing_support::TempDir folder;
  testing_support::SilentBus bus(folder.File("bus"));
  testing_support::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  env.Set("HOME", folder.path());
  env.Set("XDG_CONFIG_HOME", folder.File("config"));
  env.Set("XDG_RUNTIME_DIR", folder.path());
  env.Unset("NO_AT_BRIDGE");  // the program must find the silent bus itself

  char program[] = TREVANI_SETUP_BINARY;
  char* argv[] = {program, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);

  bool shown = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!shown && std::chrono::steady_clock::now() < end) {
    shown = WindowShown("Trevani Glove Set-up");
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGTERM);
  if (testing_support::AwaitExit(pid, 5000) < 0) {
    kill(pid, SIGKILL);
    testing_support::AwaitExit(pid, 5000);
  }
  EXPECT_TRUE(shown) << "no set-up window within 15 s on a bus that does not answer";
  EXPECT_GE(bus.connections(), 1) << "the program never met the silent bus";
}

// --verbose: each status line goes to standard error with the program's name, and no box opens
// that waits for a click.
TEST(SetupStart, verbose_statusLinesOnStandardError_noBox) {
  testing_support::TempDir folder;
  testing_support::ScopedEnv env("HOME", folder.path());
  env.Set("XDG_CONFIG_HOME", folder.File("config"));
  env.Set("XDG_RUNTIME_DIR", folder.path());
  env.Unset("DBUS_SESSION_BUS_ADDRESS");
  const std::string errFile = folder.File("stderr");
  // A project file that cannot be read: the window says so in its status line at once.
  std::filesystem::create_directories(folder.File("config") + "/zervo/zervo.ini");

  char program[] = TREVANI_SETUP_BINARY;
  char verbose[] = "--verbose";
  char* argv[] = {program, verbose, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  bool shown = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!shown && std::chrono::steady_clock::now() < end) {
    shown = WindowShown("Trevani Glove Set-up");
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // time for a box to come up
  const bool box = WindowShown(".*Information");
  kill(pid, SIGTERM);
  if (testing_support::AwaitExit(pid, 5000) < 0) {
    kill(pid, SIGKILL);
    testing_support::AwaitExit(pid, 5000);
  }
  std::ifstream in(errFile);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(shown);
  EXPECT_FALSE(box) << "a verbose note opened a box";
  EXPECT_NE(said.find("trevani-setup: The project file could not be read whole"), std::string::npos)
      << said;
}

}  // namespace
