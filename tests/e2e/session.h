// One run of the installed program on the test's virtual X server, seen from outside as a user
// sees it: its windows found by process id and title, clicks and keys through xdotool, the pointer
// read back with XQueryPointer, its project and port links in a config folder of the test's own
// and its tones captured into a file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/e2e/x_client.h"
#include "tests/support/alsa_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// The installed programs (the test's own install of the build, made before the tests run).
std::string InstalledProgram(const std::string& name);

struct GloveEntry {
  std::string label;
  std::int32_t type;
  std::int32_t comport;
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// What a short-lived program left behind.
struct Outcome {
  std::optional<int> exitCode;  // none when it was still running after the time-out
  std::string stderrText;
};

class Session {
 public:
  // Without a session bus unless the test sets DBUS_SESSION_BUS_ADDRESS afterwards: no test
  // meets the user's bus, or another test's program on it.
  Session();

  void WriteProject(const std::vector<GloveEntry>& gloves);
  // Starts trevani with `args`.
  Program& Start(const std::vector<std::string>& args = {});
  // Starts trevani through `wrapper` (a program and its first arguments, which runs the rest
  // of its command line in its own process, as `unshare` does).
  Program& StartThrough(const std::vector<std::string>& wrapper,
                        const std::vector<std::string>& args = {});
  Program& program() { return *program_; }
  // Runs a second trevani with `args` in the same session and waits for its end.
  Outcome RunSecond(const std::vector<std::string>& args, int timeoutMs = 10000);

  // The visible windows of the program whose title matches `titleRegex`, once there is one, or
  // none after `timeoutMs`.
  std::vector<unsigned long> WindowsNamed(const std::string& titleRegex, int timeoutMs = 10000);
  // The main window, once it is shown.
  unsigned long Frame();
  Geometry GeometryOf(unsigned long window);

  void Click(int x, int y);
  // Dismisses a message box with its default button.
  void PressReturn(unsigned long window);

  // Clicks in the main window: the first row of the list, and the two buttons.
  void ClickFirstRow();
  void ClickStart();
  void ClickStop();

  XClient& x() { return *x_; }
  testing_support::AlsaCapture& tone() { return tone_; }
  const testing_support::TempDir& folder() const { return folder_; }

 private:
  testing_support::TempDir folder_;
  testing_support::IsolatedHome home_;
  testing_support::ScopedEnv noBus_;
  testing_support::AlsaCapture tone_;  // after home_: HOME is its folder with .asoundrc
  std::unique_ptr<XClient> x_;
  std::unique_ptr<Program> program_;
  unsigned long frame_ = 0;
};

}  // namespace e2e
