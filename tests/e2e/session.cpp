/*
 * Drives a real run of the program from outside, as a child process whose windows and input go
 * through xdotool. Start and StartThrough replace program_ and forget the cached frame_;
 * WindowsNamed then polls by that process's id, so one of them has to come first. The click
 * helpers work out screen positions from the geometry of Frame() at the moment of the click.
 */
#include "tests/e2e/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "glove/project.h"
#include "platform/folders.h"
#include "platform/messages.h"

namespace e2e {
namespace {

// Saving a project should have nothing to tell, so a message shown meanwhile fails the test with
// its text.
class NoMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override { ADD_FAILURE() << text.utf8_string(); }
};

std::string Number(unsigned long n) { return std::to_string(n); }

// `text` as one word of a shell command line.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so it closes the word, adds an escaped quote
  // and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string InstalledProgram(const std::string& name) {
  return std::string(TREVANI_TEST_PREFIX) + "/bin/" + name;
}

Session::Session() : home_(folder_.path()) {
  noBus_.Unset("DBUS_SESSION_BUS_ADDRESS");
  // D-Bus clients may look for a bus at $XDG_RUNTIME_DIR/bus when no address is set, so unsetting
  // the address alone would not keep them off the user's bus.
  noBus_.Unset("XDG_RUNTIME_DIR");
  const char* display = std::getenv("DISPLAY");
  if (!display) throw std::runtime_error("no DISPLAY");
  x_ = std::make_unique<XClient>(display);
}

void Session::WriteProject(const std::vector<GloveEntry>& gloves) {
  std::filesystem::create_directories(platform::ConfigFolder());
  NoMessages messages;
  Project project(messages);
  // AddGlove takes the port before the type, the reverse of GloveEntry's order.
  for (const GloveEntry& g : gloves) project.AddGlove(g.label, g.comport, g.type);
  ASSERT_TRUE(project.Save());
}

Program& Session::Start(const std::vector<std::string>& args) {
  program_ = std::make_unique<Program>(InstalledProgram("trevani"), args, folder_.File("stderr"));
  // The cached id belongs to the earlier process's window.
  frame_ = 0;
  return *program_;
}

Program& Session::StartThrough(const std::vector<std::string>& wrapper,
                               const std::vector<std::string>& args) {
  // `wrapper` must hold at least the program's name. {"unshare", "-r"} with args {"--start", "1"}
  // runs unshare with -r, the path of trevani, --start and 1.
  std::vector<std::string> rest(wrapper.begin() + 1, wrapper.end());
  rest.push_back(InstalledProgram("trevani"));
  rest.insert(rest.end(), args.begin(), args.end());
  program_ = std::make_unique<Program>(wrapper[0], rest, folder_.File("stderr"));
  frame_ = 0;
  return *program_;
}

Outcome Session::RunSecond(const std::vector<std::string>& args, int timeoutMs) {
  Program second(InstalledProgram("trevani"), args, folder_.File("stderr-second"));
  Outcome outcome;
  outcome.exitCode = second.Wait(timeoutMs);
  outcome.stderrText = second.Stderr();
  return outcome;
}

std::vector<unsigned long> Session::WindowsNamed(const std::string& titleRegex, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // --all makes xdotool require both the process id and the title; by default either one would do.
  const std::string command = "xdotool search --all --onlyvisible --pid " +
                              std::to_string(program_->pid()) + " --name " +
                              ShellQuoted(titleRegex) + " 2>/dev/null";
  for (;;) {
    std::vector<unsigned long> windows;
    std::istringstream out(Capture(command));
    unsigned long id;
    while (out >> id) windows.push_back(id);
    // An ended program can show no more windows, so the wait stops early for it. The check follows
    // the search, so even a time-out of 0 searches once.
    if (!windows.empty() || std::chrono::steady_clock::now() > end || !program_->Running())
      return windows;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

unsigned long Session::Frame() {
  if (frame_ == 0) {
    // Generous: a program under the sanitizers on a loaded machine can take many seconds to
    // show its window.
    const auto windows = WindowsNamed("^Zervo 2.0 - Trevani$", 30000);
    // Two matches are as good as none: frame_ stays 0, which callers read as no window, and the
    // next call searches again.
    if (windows.size() == 1) frame_ = windows[0];
  }
  return frame_;
}

Geometry Session::GeometryOf(unsigned long window) {
  Geometry g;
  std::istringstream out(Capture("xdotool getwindowgeometry --shell " + Number(window)));
  std::string line;
  while (std::getline(out, line)) {
    // The output has lines such as WIDTH=640; other keys are passed over, and a value that is not
    // printed stays 0.
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

void Session::Click(int x, int y) {
  // --sync holds the click back until the pointer has arrived.
  Capture("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void Session::PressReturn(unsigned long window) {
  Capture("xdotool windowfocus --sync " + Number(window) + " key Return");
}

// Without a window manager the frame sits at (0, 0) undecorated: its client area is the whole
// window. The list's header is about 25 pixels high and a row about 23.
void Session::ClickFirstRow() {
  const Geometry g = GeometryOf(Frame());
  // The 25 pixels of header and about half of a 23-pixel row give 36, the middle of the first row.
  Click(g.x + 30, g.y + 36);
}

// The buttons sit above the status line, which is 22 pixels high at 100 %.
constexpr int kStatusLine = 22;

void Session::ClickStart() {
  const Geometry g = GeometryOf(Frame());
  // In a frame 400 pixels high this is 343 down, and ClickStop's point is 364.
  Click(g.x + g.width / 2, g.y + g.height - kStatusLine - 35);
}

void Session::ClickStop() {
  const Geometry g = GeometryOf(Frame());
  Click(g.x + g.width / 2, g.y + g.height - kStatusLine - 14);
}

}  // namespace e2e
