/*
 * Reads and changes the pointer and screen-saver state of an X server over one Xlib connection,
 * which the constructor opens and the destructor closes. The Await reads hand the plain reads to
 * one polling template, which compares whole structs with the operators defined here. Calls that
 * change state end in an XSync, so the server has processed the request when they return.
 */
#include "tests/desktop/x_probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// A first read that matches returns without sleeping. Running out of time is not signalled, so the
// caller must compare the result with what it expected.
template <typename T, typename Read>
T Await(const T& expected, Read read) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  T seen = read();
  while (!(seen == expected) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen = read();
  }
  return seen;
}

}  // namespace

struct XProbe::Connection {
  Display* display;
  int screen;
  Window root;
};

bool operator==(const ScreenSaver& a, const ScreenSaver& b) {
  return a.timeout == b.timeout && a.interval == b.interval && a.blanking == b.blanking &&
         a.exposures == b.exposures;
}

bool operator==(const PointerState& a, const PointerState& b) {
  return a.x == b.x && a.y == b.y && a.left == b.left && a.right == b.right;
}

void PrintTo(const ScreenSaver& s, std::ostream* os) {
  *os << "{timeout " << s.timeout << ", interval " << s.interval << ", blanking " << s.blanking
      << ", exposures " << s.exposures << "}";
}

void PrintTo(const PointerState& p, std::ostream* os) {
  *os << "{(" << p.x << ", " << p.y << ")" << (p.left ? " left" : "") << (p.right ? " right" : "")
      << "}";
}

XProbe::XProbe(const std::string& name) {
  Display* display = XOpenDisplay(name.c_str());
  // Nothing is allocated yet, so the throw leaves nothing to free.
  if (!display) throw std::runtime_error("cannot open display " + name);
  const int screen = DefaultScreen(display);
  connection_ = new Connection{display, screen, RootWindow(display, screen)};
}

XProbe::~XProbe() {
  XCloseDisplay(connection_->display);
  delete connection_;
}

int XProbe::width() const { return DisplayWidth(connection_->display, connection_->screen); }
int XProbe::height() const { return DisplayHeight(connection_->display, connection_->screen); }

PointerState XProbe::Pointer() {
  Display* d = connection_->display;
  XSync(d, False);
  Window root = 0;
  Window child = 0;
  int winX = 0;
  int winY = 0;
  unsigned int mask = 0;
  PointerState state;
  XQueryPointer(d, connection_->root, &root, &child, &state.x, &state.y, &winX, &winY, &mask);
  // The mask also carries modifier keys, so each button is tested by its own bit: left held with
  // Shift gives 0x101, and 0x101 & 0x100 is nonzero.
  state.left = (mask & Button1Mask) != 0;
  state.right = (mask & Button3Mask) != 0;
  return state;
}

PointerState XProbe::AwaitPointer(const PointerState& expected) {
  return Await(expected, [this] { return Pointer(); });
}

void XProbe::WarpPointer(int x, int y) {
  // With None as the source the move is unconditional, and with the root as destination x and y
  // are absolute.
  XWarpPointer(connection_->display, None, connection_->root, 0, 0, 0, 0, x, y);
  XSync(connection_->display, False);
}

void XProbe::ReleaseButtons() {
  const PointerState state = Pointer();
  // The last argument is a delay in milliseconds; CurrentTime is 0, so the release is not held
  // back.
  if (state.left) XTestFakeButtonEvent(connection_->display, 1, False, CurrentTime);
  if (state.right) XTestFakeButtonEvent(connection_->display, 3, False, CurrentTime);
  XSync(connection_->display, False);
}

ScreenSaver XProbe::GetScreenSaver() {
  XSync(connection_->display, False);
  ScreenSaver s;
  XGetScreenSaver(connection_->display, &s.timeout, &s.interval, &s.blanking, &s.exposures);
  return s;
}

ScreenSaver XProbe::AwaitScreenSaver(const ScreenSaver& expected) {
  return Await(expected, [this] { return GetScreenSaver(); });
}

void XProbe::SetScreenSaver(const ScreenSaver& s) {
  XSetScreenSaver(connection_->display, s.timeout, s.interval, s.blanking, s.exposures);
  XSync(connection_->display, False);
}

ScreenSaver XProbe::ResetScreenSaver() {
  // -1 restores the server's default for a value, while a timeout of 0 would disable the saver.
  XSetScreenSaver(connection_->display, -1, -1, DefaultBlanking, DefaultExposures);
  return GetScreenSaver();
}

int XProbe::DontPreferBlankingValue() { return DontPreferBlanking; }
int XProbe::DontAllowExposuresValue() { return DontAllowExposures; }

}  // namespace testing_support
