// Holding off the screen saver over the session bus: a private bus (dbus-daemon) per case and a
// stand-in service that owns org.freedesktop.ScreenSaver and records every call, driven through
// the injection operations as a run drives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/linux/desktop_backend.h"
#include "platform/linux/session_screen_saver.h"
#include "pointer/pointer_actions.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing_support::ChildProcess;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// The screen saver of the kernel's back end, with the pointer calls left out: the host has no
// /dev/uinput, and the saver does not depend on the device.
class SaverDesktop : public platform::Desktop {
 public:
  bool GetCursorPos(int&, int&) override { return false; }
  void SetCursorPos(int, int) override {}
  void SendButton(platform::MouseButton, bool) override {}
  void SetScreenSaverActive(bool active) override { saver.SetActive(active); }
  platform::SessionScreenSaver saver;
};

// A session bus of the case's own, listening at `socket`.
class PrivateBus {
 public:
  explicit PrivateBus(const std::string& socket)
      : daemon_({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
                 "--address=unix:path=" + socket}),
        address_(daemon_.ReadLine()) {
    if (address_.empty()) throw std::runtime_error("dbus-daemon did not start");
  }
  const std::string& address() const { return address_; }

 private:
  ChildProcess daemon_;
  std::string address_;
};

class ScreenSaverOverTheBus : public testing::Test {
 protected:
  void SetUp() override {
    env.Set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    env.Set("XDG_RUNTIME_DIR", folder.File("no-runtime"));
  }

  // Starts the stand-in service on the bus.
  void StartService() {
    service = std::make_unique<ChildProcess>(
        std::vector<std::string>{TREVANI_SCREEN_SAVER_SERVICE, record});
    ASSERT_EQ(service->ReadLine(), "ready");
  }

  std::vector<std::string> Calls() {
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir folder;
  std::string record = folder.File("calls");
  PrivateBus bus{folder.File("bus")};
  ScopedEnv env;
  std::unique_ptr<ChildProcess> service;
};

TEST_F(ScreenSaverOverTheBus, pressInhibits_releaseUninhibitsWithTheSameCookie) {
  StartService();
  SaverDesktop desktop;
  DesktopPointerActions actions(desktop);
  actions.LeftDown();
  EXPECT_THAT(Calls(), ElementsAre("Inhibit Trevani|A glove button is held 41"));
  actions.MoveCursorBy(5, 5);
  EXPECT_EQ(Calls().size(), 1u);
  actions.LeftUp();
  EXPECT_THAT(Calls(), ElementsAre("Inhibit Trevani|A glove button is held 41", "UnInhibit 41"));
  actions.RightDown();
  actions.RightUp();
  EXPECT_THAT(Calls(), ElementsAre("Inhibit Trevani|A glove button is held 41", "UnInhibit 41",
                                   "Inhibit Trevani|A glove button is held 42", "UnInhibit 42"));
}

// One inhibit is held at a time, and the first release gives it back, as the X11 back end
// switches the saver on at every release. A release with none held switches the saver off and
// on again: its inhibit is given back at once.
TEST_F(ScreenSaverOverTheBus, twoButtonsInTurn_oneInhibit_givenBackAtTheFirstRelease) {
  StartService();
  SaverDesktop desktop;
  DesktopPointerActions actions(desktop);
  actions.LeftDown();
  actions.RightDown();
  EXPECT_THAT(Calls(), ElementsAre("Inhibit Trevani|A glove button is held 41"));
  actions.LeftUp();
  EXPECT_THAT(Calls(), ElementsAre("Inhibit Trevani|A glove button is held 41", "UnInhibit 41"));
  actions.RightUp();
  EXPECT_THAT(Calls(), ElementsAre("Inhibit Trevani|A glove button is held 41", "UnInhibit 41",
                                   "Inhibit Trevani|A glove button is held 42", "UnInhibit 42"));
}

// The user's bus socket under XDG_RUNTIME_DIR serves when the address variable is not set.
TEST_F(ScreenSaverOverTheBus, busFoundInTheRuntimeFolder) {
  StartService();
  env.Unset("DBUS_SESSION_BUS_ADDRESS");
  env.Set("XDG_RUNTIME_DIR", folder.path());  // where the private bus listens, as "bus"
  EXPECT_EQ(platform::SessionBusAddress(), "unix:path=" + folder.File("bus"));
  SaverDesktop desktop;
  DesktopPointerActions(desktop).LeftDown();
  EXPECT_THAT(Calls(), ElementsAre("Inhibit Trevani|A glove button is held 41"));
}

// No bus, and a bus without the service: the operations go on, nothing is printed.
TEST_F(ScreenSaverOverTheBus, noBusOrNoService_nothingHappensAndNothingIsPrinted) {
  for (bool withBus : {false, true}) {
    SCOPED_TRACE(withBus ? "a bus without the service" : "no bus");
    ScopedEnv noBus;
    if (!withBus) {
      noBus.Unset("DBUS_SESSION_BUS_ADDRESS");
      EXPECT_EQ(platform::SessionBusAddress(), "");
    }
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    {
      SaverDesktop desktop;
      DesktopPointerActions actions(desktop);
      const auto start = std::chrono::steady_clock::now();
      actions.LeftDown();
      actions.LeftUp();
      actions.RightDown();
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  // A service that comes later sees nothing of it.
  StartService();
  EXPECT_THAT(Calls(), IsEmpty());
}

// What `zervo-project check` reports.
TEST_F(ScreenSaverOverTheBus, probeTellsNoBus_noAnswer_answers) {
  std::string detail;
  {
    ScopedEnv noBus;
    noBus.Unset("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(platform::ProbeScreenSaverService(detail), platform::ScreenSaverService::NoBus);
  }
  EXPECT_EQ(platform::ProbeScreenSaverService(detail), platform::ScreenSaverService::NoAnswer);
  EXPECT_THAT(detail, testing::HasSubstr("org.freedesktop.ScreenSaver"));
  StartService();
  EXPECT_EQ(platform::ProbeScreenSaverService(detail), platform::ScreenSaverService::Answers);
  EXPECT_THAT(Calls(), IsEmpty());  // a probe takes no inhibit
}

}  // namespace
