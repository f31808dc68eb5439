/*
 * Reads the log that `wev` writes, turns its pointer lines into events and waits for the log to
 * settle. Each query parses the whole file again and keeps no position, so an index into one
 * result still fits later ones while the log only grows. A test notes the number of events, causes
 * some input, passes that number to AwaitQuiet and looks at the events from there on.
 */
#include "tests/kernel/wayland_client_log.h"

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace kernel_test {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// wev writes, for instance:
//   [14:     wl_pointer] motion: time: 1234; x, y: 643.585938, 286.929688
//   [14:     wl_pointer] button: serial: 4; time: 5678; button: 272 (left), state: 1 (pressed)
//   [14:     wl_pointer] axis: time: 5690; axis: 0 (vertical scroll), value: -15.000000
std::vector<PointerEvent> ParsePointerEvents(const std::string& text) {
  static const std::regex motion(R"(wl_pointer\] motion: .*x, y: (-?[0-9.]+), (-?[0-9.]+))");
  // The first `button:` is the event's name and the second its field, so the example line gives
  // 272 and state 1, not the serial 4.
  static const std::regex button(R"(wl_pointer\] button: .*button: ([0-9]+).*state: ([01]))");
  static const std::regex axis(R"(wl_pointer\] axis: time: .*axis: ([01]).*value: (-?[0-9.]+))");
  std::vector<PointerEvent> events;
  std::istringstream lines(text);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, motion)) {
      PointerEvent e{PointerEvent::Motion};
      e.x = std::stod(m[1]);
      e.y = std::stod(m[2]);
      events.push_back(e);
    } else if (std::regex_search(line, m, button)) {
      PointerEvent e{PointerEvent::Button};
      e.button = std::stoi(m[1]);
      e.pressed = m[2] == "1";
      events.push_back(e);
    } else if (std::regex_search(line, m, axis)) {
      PointerEvent e{PointerEvent::Axis};
      e.axis = std::stoi(m[1]);
      e.value = std::stod(m[2]);
      events.push_back(e);
    }
  }
  return events;
}

std::vector<PointerEvent> ClientLog::Events() const { return ParsePointerEvents(ReadAll(path_)); }

std::vector<PointerEvent> ClientLog::AwaitQuiet(std::size_t count, int quietMs,
                                                int timeoutMs) const {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<PointerEvent> events = Events();
  auto lastChange = Clock::now();
  for (;;) {
    const auto now = Clock::now();
    if (now >= end) return events;
    // Old events alone never end the wait early. With 700 and 3000 ms, a single new event noticed
    // at 200 ms returns at about 900 ms, and no event at all returns at 3000 ms.
    if (events.size() > count && now - lastChange >= std::chrono::milliseconds(quietMs))
      return events;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<PointerEvent> again = Events();
    // Only a changed number of pointer events restarts the quiet time; other lines in the log do
    // not.
    if (again.size() != events.size()) {
      events = std::move(again);
      lastChange = Clock::now();
    }
  }
}

bool ClientLog::HasSeat() const {
  static const std::regex seat(R"(wl_seat\] capabilities:)");
  return std::regex_search(ReadAll(path_), seat);
}

bool ClientLog::HasPointer() const {
  // `.` stops at the line's end, so the pointer must be named on the capabilities line itself.
  static const std::regex pointer(R"(wl_seat\] capabilities:.*pointer)");
  return std::regex_search(ReadAll(path_), pointer);
}

}  // namespace kernel_test
