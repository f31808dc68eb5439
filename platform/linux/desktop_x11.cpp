// The desktop on X11: the pointer through XQueryPointer and XTest (a move is one relative XTest
// request, sent over XCB), the screen saver through the server's own screen-saver settings. Each
// desktop is one display connection of its own, used by the thread that opened it.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/linux/desktop_backend.h"
#include "platform/trace.h"
#include "platform/tuning.h"

namespace platform {
namespace {

// What a thread gets when no display can be reached: every call does nothing.
class NoDesktop : public Desktop {
 public:
  bool GetCursorPos(int&, int&) override { return false; }
  void SetCursorPos(int, int) override {}
  void SendButton(MouseButton, bool) override {}
  void SetScreenSaverActive(bool) override {}
};

class X11Desktop : public Desktop {
 public:
  // hasXTest: the connection underneath knows the extension too.
  X11Desktop(Display* display, bool hasXTest)
      : display_(display),
        screen_(DefaultScreen(display)),
        connection_(XGetXCBConnection(display)),
        direct_(hasXTest && Tuned(Tuning::DirectMove)) {}
  ~X11Desktop() override { XCloseDisplay(display_); }
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  bool GetCursorPos(int& x, int& y) override {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen than the default one.
    if (!XQueryPointer(display_, RootWindow(display_, screen_), &root, &child, &rootX, &rootY,
                       &winX, &winY, &mask))
      return false;
    x = rootX;
    y = rootY;
    return true;
  }

  void SetCursorPos(int x, int y) override {
    // Coordinates travel as 16-bit values, so a position past 32767 would wrap to the other
    // side of the screen: keep it on the screen here.
    x = std::clamp(x, 0, std::max(0, DisplayWidth(display_, screen_) - 1));
    y = std::clamp(y, 0, std::max(0, DisplayHeight(display_, screen_) - 1));
    XTestFakeMotionEvent(display_, screen_, x, y, CurrentTime);
    FlushXlib();
    TraceDetail("desktop: pointer to (%d, %d)", x, y);
  }

  // The root window spans every monitor of the screen.
  bool GetDesktopSize(int& width, int& height) override {
    width = DisplayWidth(display_, screen_);
    height = DisplayHeight(display_, screen_);
    return width > 0 && height > 0;
  }

  void MoveCursorBy(int dx, int dy) override {
    if (!relative_) {
      // As first built: ask the server where the pointer is (a round trip), then set it.
      Desktop::MoveCursorBy(dx, dy);
      return;
    }
    // XTest moves the pointer from where the server has it, in one request that has no reply,
    // and the server keeps it on the screen. Offsets travel as 16-bit values: one larger than
    // the screen ends at the edge all the same, so keep them within the screen's size.
    const int width = DisplayWidth(display_, screen_);
    const int height = DisplayHeight(display_, screen_);
    dx = std::clamp(dx, -width, width);
    dy = std::clamp(dy, -height, height);
    if (direct_) {
      // The same request through the connection underneath Xlib, which first hands over anything
      // Xlib still holds, so the order of calls is kept. XFlush would also read the socket for
      // events, twice, on every move.
      xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 1 /* relative */, XCB_CURRENT_TIME,
                          XCB_NONE, static_cast<int16_t>(dx), static_cast<int16_t>(dy), 0);
      if (deferred_)
        xcbQueued_ = true;
      else
        FlushXcb();
    } else {
      XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
      FlushXlib();
    }
    TraceDetail("desktop: pointer by (%d, %d)", dx, dy);
  }

  void SendButton(MouseButton button, bool down) override {
    const unsigned int number = button == MouseButton::Left     ? 1
                                : button == MouseButton::Middle ? 2
                                                                : 3;
    XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
    FlushXlib();
    Trace("desktop: button %u %s", number, down ? "down" : "up");
  }

  // X counts whole lines only, one click of button 4 (up), 5 (down), 6 (left) or 7 (right)
  // each; the rest of a line waits for the next call.
  void Scroll(int up, int right) override {
    const int clicksUp = WholeLines(up, upUnits_);
    const int clicksRight = WholeLines(right, rightUnits_);
    Click(clicksUp > 0 ? 4 : 5, clicksUp);
    Click(clicksRight > 0 ? 7 : 6, clicksRight);
    if (clicksUp == 0 && clicksRight == 0) return;
    FlushXlib();
    Trace("desktop: scroll %d lines up, %d right", clicksUp, clicksRight);
  }

  void Click(unsigned int button, int times) {
    for (int i = 0; i < (times < 0 ? -times : times); ++i) {
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
  }

  void SetScreenSaverActive(bool active) override {
    if (active) {
      // The server's defaults, as `xset s on` sets them.
      XSetScreenSaver(display_, -1, -1, DefaultBlanking, DefaultExposures);
    } else {
      // Time-out 0 with the other values kept, as `xset s off` sets them.
      int timeout = 0;
      int interval = 0;
      int blanking = 0;
      int exposures = 0;
      XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
      XSetScreenSaver(display_, 0, interval, blanking, exposures);
    }
    FlushXlib();
    Trace("desktop: screen saver %s", active ? "on" : "off");
  }

  bool DeferFlush(bool deferred) override {
    if (!deferred) Flush();
    deferred_ = deferred;
    return deferred;
  }

  void Flush() override {
    // Xlib's queue first: a request queued on the connection after it has already taken
    // Xlib's queue along, so this keeps the order of the calls.
    if (xlibQueued_) XFlush(display_);
    if (xcbQueued_) FlushXcb();
    xlibQueued_ = xcbQueued_ = false;
  }

 private:
  void FlushXlib() {
    if (deferred_)
      xlibQueued_ = true;
    else
      XFlush(display_);
  }
  void FlushXcb() {
    if (xcb_flush(connection_) <= 0) Trace("desktop: the display connection is broken");
  }

  Display* display_;
  int screen_;
  xcb_connection_t* connection_;  // the same connection, for requests that need no Xlib state
  const bool direct_;             // only with XTest: an unknown extension closes the connection
  const bool relative_ = Tuned(Tuning::RelativeMove);
  bool deferred_ = false;
  bool xlibQueued_ = false;  // requests wait in Xlib's queue (and perhaps the connection's)
  bool xcbQueued_ = false;   // requests wait in the connection's queue only
  int upUnits_ = 0;          // 1/120 lines not yet scrolled, each way
  int rightUnits_ = 0;
};

}  // namespace

std::unique_ptr<Desktop> OpenX11Desktop(std::string* problem) {
  if (problem) problem->clear();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const std::string name = XDisplayName(nullptr);
    Trace("desktop: cannot open display \"%s\"", name.c_str());
    if (problem)
      *problem = name.empty() ? "The pointer cannot be moved: there is no X display (DISPLAY is "
                                "not set) and no other way to the desktop."
                              : "The pointer cannot be moved: the X display \"" + name +
                                    "\" cannot be opened.";
    return std::make_unique<NoDesktop>();
  }
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // Without XTest the pointer and button calls send nothing; the screen saver still works.
  const bool hasXTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
  if (!hasXTest) {
    Trace("desktop: display \"%s\" has no XTest extension", DisplayString(display));
    if (problem)
      *problem = std::string("The pointer cannot be moved: the X display \"") +
                 DisplayString(display) +
                 "\" does not take pointer events from programs (it has no XTest extension).";
  } else {
    Trace("desktop: this run uses XTest on display \"%s\"", DisplayString(display));
  }
  // The connection underneath keeps its own table of extensions: it is filled here, not on the
  // first move.
  const xcb_query_extension_reply_t* xtest =
      hasXTest ? xcb_get_extension_data(XGetXCBConnection(display), &xcb_test_id) : nullptr;
  return std::make_unique<X11Desktop>(display, xtest && xtest->present);
}

}  // namespace platform
