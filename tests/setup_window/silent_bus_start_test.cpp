// The set-up program as a user starts it, on a session bus that takes the connection and never
// answers: the toolkit's own start must not wait on that bus, so the window comes up.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

}  // namespace
