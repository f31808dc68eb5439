// Holding off the screen saver over the session bus: a private bus (dbus-daemon) per case and a
// stand-in service that owns org.freedesktop.ScreenSaver and records every call, driven through
// the injection operations as a run drives them; and a bus that takes the connection and never
// answers, which must hold up neither a button nor the end of a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "tests/support/silent_bus.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing_support::ChildProcess;
using testing_support::ScopedEnv;
using testing_support::SilentBus;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

const std::string kInhibit = "Inhibit Trevani|A glove button is held ";

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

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

  // Starts the stand-in service on the bus; with `answerAfterMs`, it answers Inhibit that late.
  void StartService(int answerAfterMs = 0) {
    std::vector<std::string> argv{TREVANI_SCREEN_SAVER_SERVICE, record};
    if (answerAfterMs > 0) argv.push_back(std::to_string(answerAfterMs));
    service = std::make_unique<ChildProcess>(argv);
    ASSERT_EQ(service->ReadLine(), "ready");
  }

  std::vector<std::string> Calls() {
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The calls once there are `count` of them (the bus work is done on a thread of its own), or
  // what there is after `limitMs`; then a moment more, to show up any call too many.
  std::vector<std::string> AwaitCalls(std::size_t count, int limitMs = 3000) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Calls().size() < count && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Calls();
  }

  // The cookies of the inhibits that the service still counts (a client's inhibit may be
  // dropped before its late answer goes out).
  std::vector<std::string> LiveInhibits() {
    std::vector<std::string> inhibits, ended;
    for (const std::string& call : Calls()) {
      const std::string cookie = call.substr(call.rfind(' ') + 1);
      if (call.rfind(kInhibit, 0) == 0) inhibits.push_back(cookie);
      if (call.rfind("UnInhibit ", 0) == 0 || call.rfind("Dropped ", 0) == 0)
        ended.push_back(cookie);
    }
    std::vector<std::string> live;
    for (const std::string& cookie : inhibits)
      if (std::find(ended.begin(), ended.end(), cookie) == ended.end()) live.push_back(cookie);
    return live;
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
  EXPECT_THAT(AwaitCalls(1), ElementsAre("Inhibit Trevani|A glove button is held 41"));
  actions.MoveCursorBy(5, 5);
  EXPECT_EQ(AwaitCalls(2, 200).size(), 1u);
  actions.LeftUp();
  EXPECT_THAT(AwaitCalls(2),
              ElementsAre("Inhibit Trevani|A glove button is held 41", "UnInhibit 41"));
  actions.RightDown();
  actions.RightUp();
  EXPECT_THAT(AwaitCalls(4),
              ElementsAre("Inhibit Trevani|A glove button is held 41", "UnInhibit 41",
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
  EXPECT_THAT(AwaitCalls(1), ElementsAre("Inhibit Trevani|A glove button is held 41"));
  actions.LeftUp();
  EXPECT_THAT(AwaitCalls(2),
              ElementsAre("Inhibit Trevani|A glove button is held 41", "UnInhibit 41"));
  actions.RightUp();
  EXPECT_THAT(AwaitCalls(4),
              ElementsAre("Inhibit Trevani|A glove button is held 41", "UnInhibit 41",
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
  EXPECT_THAT(AwaitCalls(1), ElementsAre("Inhibit Trevani|A glove button is held 41"));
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

// An inhibit answered after its limit is given back with its cookie at once, even with the
// button still held, and the same press asks no more; the next press asks again.
TEST_F(ScreenSaverOverTheBus, inhibitAnsweredLate_givenBackAtOnce_nextPressAsksAgain) {
  const int kLateMs = platform::SessionScreenSaver::kInhibitLimitMs + 500;
  StartService(kLateMs);
  SaverDesktop desktop;
  DesktopPointerActions actions(desktop);
  actions.LeftDown();
  EXPECT_THAT(AwaitCalls(3), ElementsAre("Asked 41", kInhibit + "41", "UnInhibit 41"));
  EXPECT_THAT(LiveInhibits(), IsEmpty());
  actions.LeftUp();
  EXPECT_EQ(AwaitCalls(4, kLateMs).size(), 3u);
  actions.LeftDown();
  EXPECT_THAT(AwaitCalls(6), ElementsAre("Asked 41", kInhibit + "41", "UnInhibit 41", "Asked 42",
                                         kInhibit + "42", "UnInhibit 42"));
  actions.LeftUp();
  EXPECT_THAT(LiveInhibits(), IsEmpty());
}

// The run ends with the button held: a held inhibit is given back, one still unanswered ends
// with the connection (the service drops it when its client leaves). Neither waits long.
TEST_F(ScreenSaverOverTheBus, endWithTheButtonHeld_noInhibitLeft_endIsBounded) {
  struct Case {
    const char* name;
    int answerAfterMs;
    std::vector<std::string> calls;  // what the service saw, in any order
  };
  const Case cases[] = {
      {"held", 0, {kInhibit + "41", "UnInhibit 41"}},
      {"unanswered", 1500, {"Asked 41", kInhibit + "41", "Dropped 41"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir own;
    record = own.File("calls");
    StartService(c.answerAfterMs);
    auto desktop = std::make_unique<SaverDesktop>();
    DesktopPointerActions(*desktop).LeftDown();
    ASSERT_EQ(AwaitCalls(1).size(), 1u);  // the inhibit has reached the service
    const auto start = Clock::now();
    desktop.reset();
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_THAT(AwaitCalls(c.calls.size()), testing::UnorderedElementsAreArray(c.calls));
    EXPECT_THAT(LiveInhibits(), IsEmpty());
    service.reset();
  }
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

// ---- a bus that takes the connection and never answers ------------------------------------

class ScreenSaverOnASilentBus : public testing::Test {
 protected:
  void SetUp() override {
    env.Set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    env.Set("XDG_RUNTIME_DIR", folder.File("no-runtime"));
  }

  TempDir folder;
  SilentBus bus{folder.File("bus")};
  ScopedEnv env;
};

// Every button call returns at once, also while the connect is still waiting and after it gave
// up, and the end of a run, then of a second one, does not wait for the bus.
TEST_F(ScreenSaverOnASilentBus, buttonsNeverWait_theEndIsBounded) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto desktop = std::make_unique<SaverDesktop>();
    DesktopPointerActions actions(*desktop);
    long long slowest = 0;
    for (int press = 0; press < 3; ++press) {
      const auto start = Clock::now();
      actions.LeftDown();
      actions.LeftUp();
      actions.RightDown();
      slowest = std::max(slowest, MsSince(start));
      if (press == 1)  // past the connect's limit
        std::this_thread::sleep_for(std::chrono::milliseconds(platform::kBusConnectLimitMs + 200));
    }
    EXPECT_LT(slowest, 500);  // far below the connect's limit
    const auto start = Clock::now();
    desktop.reset();
    const long long end = MsSince(start);
    EXPECT_LT(end, 1000);
    std::printf("silent bus, run %d: three button calls in %lld ms at most, the end in %lld ms\n",
                run, slowest, end);
    EXPECT_EQ(bus.connections(), run);  // one connect a run
  }
}

// The same for a run that ends while the connect still waits, and `check`'s probe gives up at
// its limit and says so.
TEST_F(ScreenSaverOnASilentBus, endDuringTheConnect_bounded_probeGivesUpAndSaysSo) {
  auto desktop = std::make_unique<SaverDesktop>();
  DesktopPointerActions(*desktop).LeftDown();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto start = Clock::now();
  desktop.reset();
  const long long end = MsSince(start);
  EXPECT_LT(end, 1000);
  std::printf("silent bus: the end during the connect in %lld ms\n", end);
  EXPECT_EQ(bus.connections(), 1);

  std::string detail;
  start = Clock::now();
  EXPECT_EQ(platform::ProbeScreenSaverService(detail), platform::ScreenSaverService::Silent);
  EXPECT_LT(MsSince(start), platform::kBusConnectLimitMs + 1000);
  EXPECT_EQ(detail, "the session bus (" + bus.address() +
                        ") took the connection and did not answer within 2 s");
}

}  // namespace
