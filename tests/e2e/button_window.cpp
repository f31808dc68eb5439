/*
 * Covers the default screen with a window and collects the button events that the X server queues
 * for it. The constructor waits for the window to be mapped, so clicks made after it returns can
 * reach it. Take then empties the connection's queue until its time is up, and OfButton and
 * Presses work on the list it returned.
 */
#include "tests/e2e/button_window.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <stdexcept>

namespace e2e {

struct ButtonWindow::Connection {
  Display* display = nullptr;
  Window window = 0;
};

ButtonWindow::ButtonWindow(const std::string& display) : connection_(new Connection) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) {
    // The destructor does not run when the constructor throws, so this is freed by hand.
    delete connection_;
    throw std::runtime_error("cannot open display " + display);
  }
  connection_->display = d;
  const int screen = DefaultScreen(d);
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;  // no window manager moves or frames it
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  const Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, DisplayWidth(d, screen),
                                 DisplayHeight(d, screen), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  connection_->window = w;
  XMapRaised(d, w);
  XEvent event;
  // Takes only structure events, so button events stay queued for Take; other structure events
  // that come before MapNotify are discarded.
  do XWindowEvent(d, w, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  XSync(d, False);
}

ButtonWindow::~ButtonWindow() {
  XDestroyWindow(connection_->display, connection_->window);
  XCloseDisplay(connection_->display);
  delete connection_;
}

std::vector<ButtonEvent> ButtonWindow::Take(int waitMs) {
  Display* d = connection_->display;
  std::vector<ButtonEvent> events;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // Emptied before polling, because events that Xlib has already read into its queue no longer
    // make the socket readable.
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == ButtonPress || event.type == ButtonRelease)
        events.push_back({event.xbutton.button, event.type == ButtonPress, event.xbutton.time});
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    // Checked after the queue is emptied, so a waitMs of 0 still returns what has already arrived.
    if (left <= 0) return events;
    pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

std::vector<ButtonEvent> OfButton(const std::vector<ButtonEvent>& events, unsigned int button) {
  std::vector<ButtonEvent> of;
  for (const ButtonEvent& event : events)
    if (event.button == button) of.push_back(event);
  return of;
}

int Presses(const std::vector<ButtonEvent>& events, unsigned int button) {
  int presses = 0;
  for (const ButtonEvent& event : OfButton(events, button)) presses += event.press ? 1 : 0;
  return presses;
}

}  // namespace e2e
