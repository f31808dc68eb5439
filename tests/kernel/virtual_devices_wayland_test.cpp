// The virtual mouse's wheels and the virtual tablet on a Wayland compositor of the guest's
// (sway, weston), as a client of the compositor's (wev, fullscreen) is sent them: a turn of the
// wheel arrives as axis events of its size, a place of the tablet as a motion to its place of
// the output. Driven through the uinput desktop the program's runs use; the run script says in
// the environment how to ask the compositor for its devices (as for the program's cases):
//   TREVANI_COMPOSITOR      its name, for the figures printed
//   TREVANI_DEVICE_QUERY    a shell command that prints the compositor's input devices
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/desktop_backend.h"
#include "tests/e2e/program.h"
#include "tests/kernel/logging_client.h"
#include "tests/kernel/wayland_client_log.h"
#include "tests/support/temp_dir.h"

namespace {

using e2e::Program;
using kernel_test::PointerEvent;

std::string Env(const char* name, const char* otherwise = "") {
  const char* value = std::getenv(name);
  return value ? value : otherwise;
}

std::string Tail(const std::string& text) {
  return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

// Waits until the compositor names the device `name`; false after a minute.
bool AwaitDevice(const std::string& name) {
  for (int i = 0; i < 600; ++i) {
    if (e2e::Capture(Env("TREVANI_DEVICE_QUERY") + " 2>&1").find(name) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

class DevicesOnTheCompositor : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("WAYLAND_DISPLAY").empty()) << "no compositor";
    std::string problem;
    desktop_ = platform::OpenDesktop(platform::DesktopBackend::Uinput, &problem);
    ASSERT_EQ(problem, "");
    ASSERT_TRUE(AwaitDevice(platform::kVirtualMouseName))
        << "the compositor does not name the virtual mouse";
    client_ = kernel_test::StartLoggingClient(folder_.File("wev"), problem);
    ASSERT_NE(client_, nullptr) << problem;
    // Small moves there and back until the pointer is on the client's surface.
    for (int i = 0; i < 100 && Count(PointerEvent::Motion, 0) == 0; ++i) {
      desktop_->MoveCursorBy(10, 10);
      desktop_->MoveCursorBy(-10, -10);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_GT(Count(PointerEvent::Motion, 0), 0u)
        << "the client was sent no motion:\n"
        << Tail(e2e::Capture("cat " + folder_.File("wev")));
    log_.AwaitQuiet(0, 700, 3000);
  }

  std::size_t Count(PointerEvent::Kind kind, std::size_t from) const {
    const std::vector<PointerEvent> events = log_.Events();
    std::size_t count = 0;
    for (std::size_t i = from; i < events.size(); ++i) count += events[i].kind == kind;
    return count;
  }

  std::string compositor_ = Env("TREVANI_COMPOSITOR", "the compositor");
  testing_support::TempDir folder_;
  std::unique_ptr<platform::Desktop> desktop_;
  kernel_test::ClientLog log_{folder_.File("wev")};
  std::unique_ptr<Program> client_;
};

struct Sum {
  double vertical = 0, horizontal = 0;
  int events = 0;
};

Sum Axes(const std::vector<PointerEvent>& events, std::size_t from) {
  Sum sum;
  for (std::size_t i = from; i < events.size(); ++i) {
    if (events[i].kind != PointerEvent::Axis) continue;
    (events[i].axis == 0 ? sum.vertical : sum.horizontal) += events[i].value;
    ++sum.events;
  }
  return sum;
}

// The size of a line is the compositor's (the first turn shows it); every turn arrives as its
// lines, up negative and right positive as Wayland counts them. Fine steps sent close together
// add up as libinput takes them (it holds back a lone turn of less than half a line).
TEST_F(DevicesOnTheCompositor, wheelTurns_arriveAsAxisEventsOfTheirSize) {
  struct Turn {
    std::vector<std::pair<int, int>> scrolls;  // up, right in 1/120 lines, 10 ms apart
    double up, right;                          // the lines they make
  };
  const std::vector<std::pair<int, int>> slowly(12, {10, 0});
  const Turn turns[] = {
      {{{120, 0}}, 1, 0},
      {{{-360, 0}}, -3, 0},
      {{{0, 120}}, 0, 1},
      {{{0, -240}}, 0, -2},
      {{{60, 0}, {60, 0}}, 1, 0},
      {{{0, -60}, {0, -60}}, 0, -1},
      {{{-90, 0}, {-30, 0}}, -1, 0},
      {slowly, 1, 0},
      {{{240, 120}}, 2, 1},
  };
  double line = 0;
  for (const Turn& t : turns) {
    SCOPED_TRACE(testing::Message() << "lines " << t.up << ", " << t.right);
    const std::size_t before = log_.Events().size();
    for (const auto& [up, right] : t.scrolls) {
      desktop_->Scroll(up, right);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<PointerEvent> events = log_.AwaitQuiet(before, 700, 3000);
    const Sum sum = Axes(events, before);
    if (line == 0) line = -sum.vertical / t.up;
    ASSERT_GT(line, 0) << "no scroll of the size sent";
    EXPECT_NEAR(sum.vertical, -t.up * line, 0.01 * line);
    EXPECT_NEAR(sum.horizontal, t.right * line, 0.01 * line);
    std::printf(
        "%s: %zu scrolls making lines (%g, %g) arrived as %d axis events, %.2f, %.2f "
        "(a line is %.2f)\n",
        compositor_.c_str(), t.scrolls.size(), t.up, t.right, sum.events, sum.vertical,
        sum.horizontal, line);
  }
}

// The tablet's range spans the output: each place is a motion to that fraction of it, whatever
// the pointer did before. The output's size is the compositor's; two places show it.
TEST_F(DevicesOnTheCompositor, tabletPlaces_moveThePointerToTheirPlace) {
  desktop_->PlaceCursor(0.5, 0.5);
  ASSERT_TRUE(AwaitDevice(platform::kVirtualTabletName))
      << "the compositor does not name the tablet:\n"
      << Tail(e2e::Capture(Env("TREVANI_DEVICE_QUERY") + " 2>&1"));
  // What the tablet sends in its first while may be dropped: the places below come after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  struct Place {
    double across, down;
  };
  const Place places[] = {{0.25, 0.25}, {0.75, 0.75}, {0.5, 0.5}, {0.1, 0.9}, {0.9, 0.2}};
  std::vector<std::pair<double, double>> seen;
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << "place " << p.across << ", " << p.down);
    const std::size_t before = log_.Events().size();
    desktop_->PlaceCursor(p.across, p.down);
    const std::vector<PointerEvent> events = log_.AwaitQuiet(before, 700, 5000);
    const PointerEvent* last = nullptr;
    for (std::size_t i = before; i < events.size(); ++i)
      if (events[i].kind == PointerEvent::Motion) last = &events[i];
    ASSERT_NE(last, nullptr) << "no motion to the place";
    seen.emplace_back(last->x, last->y);
  }
  const double width = 2 * (seen[1].first - seen[0].first);
  const double height = 2 * (seen[1].second - seen[0].second);
  ASSERT_GT(width, 300);
  ASSERT_GT(height, 300);
  for (std::size_t i = 0; i < std::size(places); ++i) {
    SCOPED_TRACE(testing::Message() << "place " << places[i].across << ", " << places[i].down);
    EXPECT_NEAR(seen[i].first, places[i].across * width, 2);
    EXPECT_NEAR(seen[i].second, places[i].down * height, 2);
    std::printf("%s: tablet place (%.2f, %.2f) is (%.1f, %.1f) of an output of %.0fx%.0f\n",
                compositor_.c_str(), places[i].across, places[i].down, seen[i].first,
                seen[i].second, width, height);
  }
}

}  // namespace
