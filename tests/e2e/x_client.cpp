/*
 * Drives and inspects an X server for a test over one Xlib connection, which the constructor opens
 * and the destructor closes. Requests that bring no reply are followed by XSync, so the server has
 * handled them before the caller goes on. Query takes a snapshot of the pointer, and Await repeats
 * it until the snapshot matches. Window ids travel as plain unsigned long, which keeps Xlib out of
 * the header.
 */
#include "tests/e2e/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace e2e {

struct XClient::Connection {
  Display* display;
  Window root;
};

void PrintTo(const Pointer& p, std::ostream* os) {
  *os << "{(" << p.x << ", " << p.y << ")" << (p.left ? " left" : "") << (p.right ? " right" : "")
      << "}";
}

XClient::XClient(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) throw std::runtime_error("cannot open display " + display);
  connection_ = new Connection{d, DefaultRootWindow(d)};
}

XClient::~XClient() {
  XCloseDisplay(connection_->display);
  delete connection_;
}

Pointer XClient::Query() {
  Display* d = connection_->display;
  XSync(d, False);
  Window root = 0, child = 0;
  int winX = 0, winY = 0;
  unsigned int mask = 0;
  Pointer p;
  // The position is taken relative to the root window; the child and the window-relative pair are
  // outputs Xlib demands.
  XQueryPointer(d, connection_->root, &root, &child, &p.x, &p.y, &winX, &winY, &mask);
  p.left = (mask & Button1Mask) != 0;
  p.right = (mask & Button3Mask) != 0;
  return p;
}

Pointer XClient::Await(const Pointer& expected, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Pointer seen = Query();
  // The first look precedes the deadline test, so even a zero time-out returns a real snapshot. A
  // time-out is not reported: the caller has to compare the result.
  while (!(seen == expected) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seen = Query();
  }
  return seen;
}

void XClient::Warp(int x, int y) {
  Display* d = connection_->display;
  // Without a source window the move is unconditional, and x and y count from the root's origin.
  XWarpPointer(d, None, connection_->root, 0, 0, 0, 0, x, y);
  XSync(d, False);
}

int XClient::ScreenSaverTimeout() {
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(connection_->display, &timeout, &interval, &blanking, &exposures);
  return timeout;
}

void XClient::SendDeleteWindow(unsigned long window) {
  Display* d = connection_->display;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

unsigned long XClient::MapCover() {
  Display* d = connection_->display;
  const int screen = DefaultScreen(d);
  const Window cover = XCreateSimpleWindow(d, connection_->root, 0, 0, DisplayWidth(d, screen),
                                           DisplayHeight(d, screen), 0, 0, WhitePixel(d, screen));
  // Nothing here destroys the window; by default the server does so when this connection closes.
  XMapRaised(d, cover);
  XSync(d, False);
  return cover;
}

bool XClient::StackedAbove(unsigned long upper, unsigned long lower) {
  Display* d = connection_->display;
  XSync(d, False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, connection_->root, &root, &parent, &children, &count)) return false;
  // An index of -1 means the window is not a direct child of the root, and the answer is then
  // false.
  int upperAt = -1, lowerAt = -1;  // bottom to top
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == upper) upperAt = static_cast<int>(i);
    if (children[i] == lower) lowerAt = static_cast<int>(i);
  }
  if (children) XFree(children);
  return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

}  // namespace e2e
