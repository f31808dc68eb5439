/*
 * Watches and drives the pointer through Xlib, with a separate connection for each object. A
 * MotionStamper selects root window motion when built; Start then launches a thread that stamps
 * and collects events, and Stop joins it and hands back the list. That list has no lock: the
 * caller's side touches it only while the thread is not running. XControl works on the calling
 * thread and follows its fake input with XSync, so that requests do not linger in Xlib's output
 * buffer.
 */
#include "bench/streaming/x_observer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <stdexcept>

namespace bench {

namespace {

Display* Open(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) throw std::runtime_error("cannot open display " + display);
  return d;
}

}  // namespace

struct MotionStamper::Connection {
  Display* display;
};

MotionStamper::MotionStamper(const std::string& display)
    : connection_(new Connection{Open(display)}) {
  Display* d = connection_->display;
  XSelectInput(d, DefaultRootWindow(d), PointerMotionMask);
  XSync(d, False);
}

MotionStamper::~MotionStamper() {
  // The thread reads from this connection, so it must end before the display is closed.
  Stop();
  XCloseDisplay(connection_->display);
  delete connection_;
}

void MotionStamper::Start(std::size_t expected) {
  // Assigning to a std::thread that is still joinable would terminate the program, so an earlier
  // run is joined first.
  Stop();
  Display* d = connection_->display;
  // Moves from before the start are not ours.
  XSync(d, True);
  motions_.clear();
  motions_.reserve(expected + 1024);
  // Stop has just set this flag; unless it is cleared before the thread starts, Run would return
  // at once.
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

// Returns a copy, so a second call without a Start between gives the same moves again.
std::vector<Motion> MotionStamper::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return motions_;
}

void MotionStamper::Run() {
  Display* d = connection_->display;
  pollfd entry{ConnectionNumber(d), POLLIN, 0};
  while (!stop_) {
    // Events already read into Xlib's queue first; then wait on the socket.
    if (XEventsQueued(d, QueuedAfterReading) == 0) {
      // The 20 ms limit lets the loop look at stop_ again when no events come, which bounds the
      // wait in Stop.
      poll(&entry, 1, 20);
      continue;
    }
    // Everything that came in one read came at the same moment.
    const Clock::time_point seen = Clock::now();
    // QueuedAlready does no further read, so later arrivals cannot join this batch and get too
    // early a time.
    while (XEventsQueued(d, QueuedAlready) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MotionNotify)
        motions_.push_back({event.xmotion.x_root, event.xmotion.y_root, seen});
    }
  }
}

struct XControl::Connection {
  Display* display;
};

XControl::XControl(const std::string& display) : connection_(new Connection{Open(display)}) {}

XControl::~XControl() {
  XCloseDisplay(connection_->display);
  delete connection_;
}

int XControl::width() const { return DisplayWidth(connection_->display, 0); }
int XControl::height() const { return DisplayHeight(connection_->display, 0); }

// Looks through the root's direct children about every 50 ms until one is viewable and matches
// both pid and title. With a timeout of 0 the loop is never entered and the result is 0.
unsigned long XControl::FindWindow(int pid, const std::string& title, int timeoutMs) {
  Display* d = connection_->display;
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable)
        continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                             &items, &after, &value) != Success ||
          !value)
        continue;
      // Xlib hands over 32-bit property items as longs, even where a long has 64 bits. The item
      // count is tested first, so an empty property is not read.
      const bool ours = items == 1 && static_cast<int>(*reinterpret_cast<long*>(value)) == pid;
      XFree(value);
      char* name = nullptr;
      if (ours && XFetchName(d, children[i], &name) && name) {
        if (title == name) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

Geometry XControl::GeometryOf(unsigned long window) {
  Display* d = connection_->display;
  XWindowAttributes attributes;
  Geometry g;
  if (!XGetWindowAttributes(d, window, &attributes)) return g;
  Window child = 0;
  // The attributes give a position relative to the parent window; translating the window's own
  // corner (0, 0) gives it relative to the root.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
  g.width = attributes.width;
  g.height = attributes.height;
  return g;
}

void XControl::PointerAt(int& x, int& y) {
  Display* d = connection_->display;
  Window root = 0, child = 0;
  int winX = 0, winY = 0;
  unsigned int mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &winX, &winY, &mask);
}

void XControl::MovePointer(int x, int y) {
  Display* d = connection_->display;
  XTestFakeMotionEvent(d, 0, x, y, CurrentTime);
  XSync(d, False);
}

void XControl::Click(int x, int y) {
  Display* d = connection_->display;
  // As a hand does it: the pointer arrives, then the button goes down and up; the toolkit
  // takes a press that comes with the pointer's arrival as outside the widget.
  XTestFakeMotionEvent(d, 0, x, y, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  // Sends the press before the pause; otherwise it could wait in the buffer and reach the server
  // together with the release.
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

}  // namespace bench
