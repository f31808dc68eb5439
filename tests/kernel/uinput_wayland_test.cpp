// The whole program with the kernel's virtual mouse on a real Wayland compositor of the guest
// system's (sway, weston), as a glove user on Wayland meets it: `trevani --start 1` opens its
// window on the compositor and picks the virtual mouse by itself, and a client of the
// compositor's (wev, fullscreen) logs every pointer event it is sent. The guest's run script
// starts the compositor and says, in the environment, how to ask it for its input devices:
//   TREVANI_COMPOSITOR      its name, for the figures printed
//   TREVANI_DEVICE_QUERY    a shell command that prints the compositor's input devices
//   TREVANI_DEVICE_NAME     the name the documents give for the device there
//   TREVANI_WINDOWS_QUERY   a shell command that prints the compositor's windows, if it has one
//   TREVANI_FLAT            1 when the compositor gives the device the flat profile
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "glove/project.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "tests/e2e/glove_sample.h"
#include "tests/e2e/linked_glove.h"
#include "tests/e2e/program.h"
#include "tests/e2e/session.h"
#include "tests/e2e/session_bus.h"
#include "tests/kernel/logging_client.h"
#include "tests/kernel/wayland_client_log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using e2e::Program;
using e2e::Sample;
using kernel_test::kLeft;
using kernel_test::kMiddle;
using kernel_test::kRight;
using kernel_test::PointerEvent;

constexpr int kComport = 4;

std::string Env(const char* name, const char* otherwise = "") {
  const char* value = std::getenv(name);
  return value ? value : otherwise;
}

class NoMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override { ADD_FAILURE() << text.utf8_string(); }
};

std::string Tail(const std::string& text) {
  return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

// The buttons held after `events`.
std::set<int> Held(const std::vector<PointerEvent>& events) {
  std::set<int> held;
  for (const PointerEvent& e : events) {
    if (e.kind != PointerEvent::Button) continue;
    if (e.pressed)
      held.insert(e.button);
    else
      held.erase(e.button);
  }
  return held;
}

std::vector<PointerEvent> Buttons(const std::vector<PointerEvent>& events, std::size_t from) {
  std::vector<PointerEvent> buttons;
  for (std::size_t i = from; i < events.size(); ++i)
    if (events[i].kind == PointerEvent::Button) buttons.push_back(events[i]);
  return buttons;
}

std::string Describe(const std::vector<PointerEvent>& buttons) {
  std::string text;
  for (const PointerEvent& b : buttons)
    text += std::to_string(b.button) + (b.pressed ? " pressed; " : " released; ");
  return text;
}

class ProgramOnTheCompositor : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("WAYLAND_DISPLAY").empty()) << "no compositor";
    // A Wayland session as the user's: the program chooses its way to the pointer by itself.
    env_.Unset("DISPLAY");
    env_.Unset("TREVANI_DESKTOP");
    ASSERT_NO_FATAL_FAILURE(e2e::OpenLinkedGlove(kComport, glove_));
    std::filesystem::create_directories(platform::ConfigFolder());
    NoMessages messages;
    Project project(messages);
    project.AddGlove("guest glove", kComport, 0);
    ASSERT_TRUE(project.Save());

    program_ =
        std::make_unique<Program>(e2e::InstalledProgram("trevani"),
                                  std::vector<std::string>{"--start", "1"}, folder_.File("stderr"));
    ASSERT_TRUE(glove_->WaitForCommands(1, 120000)) << Tail(program_->Stderr());
    ASSERT_EQ(bus_.AwaitState("running", 20000), "running");

    // The device is made as the program starts; the compositor takes it up a while later.
    const std::string name = Env("TREVANI_DEVICE_NAME");
    const auto asked = std::chrono::steady_clock::now();
    std::string devices;
    for (int i = 0; i < 300 && devices.find(name) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      devices = e2e::Capture(Env("TREVANI_DEVICE_QUERY") + " 2>&1");
    }
    ASSERT_NE(devices.find(name), std::string::npos)
        << "the compositor does not name the device \"" << name << "\":\n"
        << Tail(devices);
    std::printf("%s: the device \"%s\" is there %lld ms after the run started\n",
                compositor_.c_str(), name.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));

    // The client comes after the program's window, so that it is the one on top and a window
    // that maps later does not take the pointer from it.
    if (const std::string windows = Env("TREVANI_WINDOWS_QUERY"); !windows.empty()) {
      std::string tree;
      for (int i = 0; i < 600 && tree.find("Zervo 2.0 - Trevani") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        tree = e2e::Capture(windows + " 2>&1");
      }
      ASSERT_NE(tree.find("Zervo 2.0 - Trevani"), std::string::npos)
          << "the program's window is not on the compositor:\n"
          << Tail(tree);
    }
    std::string problem;
    client_ = kernel_test::StartLoggingClient(folder_.File("wev"), problem);
    ASSERT_NE(client_, nullptr) << problem;
    // The pointer enters the client's surface with its first move, right and down, away from
    // the corner where a compositor may have put it and towards the middle. weston gives the
    // seat a pointer only with the device's first move, so the client is asked for it after.
    Send(Sample(-60, 75), 40);
    for (int i = 0; i < 200 && !log_.HasPointer(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(log_.HasPointer())
        << "the client's seat has no pointer:\n"
        << Tail(e2e::Capture("grep -E 'wl_seat|wl_pointer' " + folder_.File("wev") + "; cat " +
                             folder_.File("wev-stderr")));
    Settle(Sample(0, 0));
    ASSERT_FALSE(log_.Events().empty()) << "the client was sent nothing:\n"
                                        << Tail(e2e::Capture("cat " + folder_.File("wev")));
  }

  void Send(const sim::RawSample& sample, int count) {
    e2e::SendPackets(*glove_, sample, count, std::chrono::milliseconds(10));
  }

  // Ten packets fill the averaging window; then the compositor and the client catch up.
  std::vector<PointerEvent> Settle(const sim::RawSample& sample) {
    const std::size_t before = log_.Events().size();
    Send(sample, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return log_.AwaitQuiet(before, 700, 3000);
  }

  bool Flat() const { return Env("TREVANI_FLAT") == "1"; }

  std::string compositor_ = Env("TREVANI_COMPOSITOR", "the compositor");
  testing_support::TempDir folder_;
  testing_support::IsolatedHome home_{folder_.path()};
  testing_support::ScopedEnv env_;
  testing_support::ScopedEnv trace_{"TREVANI_TRACE", "1"};
  testing_support::ScopedEnv noAt_{"NO_AT_BRIDGE", "1"};
  e2e::SessionBus bus_{folder_.path()};
  std::unique_ptr<sim::SimGlove> glove_;
  std::unique_ptr<Program> program_;
  kernel_test::ClientLog log_{folder_.File("wev")};
  std::unique_ptr<Program> client_;
};

struct Tilt {
  double x, y;
  int dx, dy;
};

// Each packet of a steady tilt is one step of the rules' size. With the flat profile the client
// is sent exactly that step; with the compositor's own profile what it is sent is printed (the
// documents say what a user without the setting sees), and only its direction checked.
TEST_F(ProgramOnTheCompositor, tiltSteps_arriveAtTheirSize_withTheFlatProfile) {
  // In an order that keeps the pointer off the output's edges, wherever it began.
  const Tilt tilts[] = {{45, 0, -5, 0}, {-60, -75, 6, -8}, {0, 50, 0, 5}};
  constexpr int kPackets = 20;
  for (const Tilt& t : tilts) {
    SCOPED_TRACE(testing::Message() << "tilt " << t.x << ", " << t.y);
    const sim::RawSample sample = Sample(t.x, t.y);
    const std::vector<PointerEvent> before = Settle(sample);
    ASSERT_FALSE(before.empty());
    PointerEvent last{PointerEvent::Motion};
    for (const PointerEvent& e : before)
      if (e.kind == PointerEvent::Motion) last = e;
    Send(sample, kPackets);
    const std::vector<PointerEvent> after = log_.AwaitQuiet(before.size(), 700, 5000);
    std::vector<std::pair<double, double>> steps;
    for (std::size_t i = before.size(); i < after.size(); ++i) {
      if (after[i].kind != PointerEvent::Motion) continue;
      steps.emplace_back(after[i].x - last.x, after[i].y - last.y);
      last = after[i];
    }
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(kPackets)) << "one motion for each packet";
    double smallest = 1e9, largest = 0;
    for (const auto& [dx, dy] : steps) {
      const double size = std::hypot(dx, dy);
      smallest = std::min(smallest, size);
      largest = std::max(largest, size);
      if (Flat()) {
        EXPECT_NEAR(dx, t.dx, 0.01);
        EXPECT_NEAR(dy, t.dy, 0.01);
      } else {
        EXPECT_GE(dx * t.dx, 0);
        EXPECT_GE(dy * t.dy, 0);
        EXPECT_EQ(dx == 0, t.dx == 0);
        EXPECT_EQ(dy == 0, t.dy == 0);
      }
    }
    std::printf("%s, %s profile: %d steps of (%d, %d), %.2f px each, arrived as %.2f ... %.2f px\n",
                compositor_.c_str(), Flat() ? "flat" : "default", kPackets, t.dx, t.dy,
                std::hypot(t.dx, t.dy), smallest, largest);
  }
}

// Bends press and release the buttons in the rules' order; a fist (both fingers together)
// presses right, then left a packet later, and the client is sent both, never the middle button
// libinput makes of left and right pressed together on a mouse that has none. Stop lets go of
// the held button.
TEST_F(ProgramOnTheCompositor, bendsPressLeftAndRight_bothTogetherNeverMiddle_stopReleases) {
  struct Hand {
    std::array<double, 5> bend;
    std::set<int> held;
  };
  const Hand hands[] = {{{60, 0, 0, 0, 0}, {kLeft}},
                        {{38, 0, 0, 0, 0}, {kLeft}},
                        {{0, 0, 0, 0, 0}, {}},
                        {{0, 0, 0, 50, 0}, {kRight}},
                        {{0, 45, 0, 50, 0}, {kLeft, kRight}},
                        {{0, 0, 0, 0, 0}, {}},
                        {{0, 45, 0, 50, 0}, {kLeft, kRight}},
                        {{0, 0, 0, 0, 0}, {}},
                        {{60, 0, 0, 0, 0}, {kLeft}}};
  std::vector<PointerEvent> fist;
  for (std::size_t i = 0; i < std::size(hands); ++i) {
    const Hand& h = hands[i];
    SCOPED_TRACE(testing::Message() << "hand " << i);
    const std::size_t before = log_.Events().size();
    const std::vector<PointerEvent> events = Settle(Sample(0, 0, h.bend));
    EXPECT_EQ(Held(events), h.held) << Describe(Buttons(events, before)) << "\n"
                                    << Tail(program_->Stderr());
    if (i == 6) fist = Buttons(events, before);
  }
  ASSERT_EQ(fist.size(), 2u) << Describe(fist);
  EXPECT_EQ(fist[0].button, kRight);
  EXPECT_EQ(fist[1].button, kLeft);
  const std::vector<PointerEvent> events = log_.Events();
  for (const PointerEvent& b : Buttons(events, 0)) EXPECT_NE(b.button, kMiddle);

  // Stopped from the command line with the left button held: the client sees it let go of.
  Program stop(e2e::InstalledProgram("trevani"), {"--stop"}, folder_.File("stderr-stop"));
  EXPECT_EQ(stop.Wait(20000), 0) << stop.Stderr();
  ASSERT_TRUE(glove_->WaitForCommands(2, 20000));
  const std::vector<PointerEvent> stopped = log_.AwaitQuiet(events.size(), 700, 5000);
  EXPECT_THAT(Held(stopped), testing::IsEmpty()) << Describe(Buttons(stopped, events.size()));
}

// The glove unplugged with the right button held: the client sees it let go of.
TEST_F(ProgramOnTheCompositor, unplugWithAButtonHeld_releasesIt) {
  const std::vector<PointerEvent> held = Settle(Sample(0, 0, {0, 0, 0, 50, 0}));
  ASSERT_EQ(Held(held), std::set<int>{kRight});
  glove_->Vanish();
  const std::vector<PointerEvent> after = log_.AwaitQuiet(held.size(), 700, 5000);
  EXPECT_THAT(Held(after), testing::IsEmpty()) << Describe(Buttons(after, held.size()));
  EXPECT_EQ(bus_.AwaitState("waiting for the glove", 5000), "waiting for the glove");
}

}  // namespace
