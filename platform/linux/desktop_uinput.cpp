// The desktop through the kernel: one virtual mouse made with uinput (relative axes, two
// wheels, a left, a middle and a right button) that the desktop reads like a real one, whatever
// draws the screen, and, for a run that puts the pointer at places, a virtual tablet beside it
// (absolute axes and the same buttons, as virtual machines' tablets are), which the desktop maps
// to all its screens together. The screen saver is held off over the session bus.
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/linux/desktop_backend.h"
#include "platform/linux/session_screen_saver.h"
#include "platform/trace.h"

namespace platform {

const char kVirtualMouseName[] = "Trevani glove pointer";
const char kVirtualTabletName[] = "Trevani glove tablet";

namespace {

constexpr char kUinputPath[] = "/dev/uinput";
constexpr int kTabletAxisMax = kVirtualTabletAxisMax;

std::string SystemReason(int error) {
  if (error == ENOENT)
    return std::string(std::strerror(error)) + ": the uinput module is not loaded";
  return std::strerror(error);
}

int OpenUinput(std::string& reason) {
  const int fd = open(kUinputPath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) reason = SystemReason(errno);
  return fd;
}

// Writes one frame of events in one call, so that the kernel takes it whole.
bool WriteEvents(int fd, const input_event* events, size_t count) {
  const size_t size = count * sizeof(input_event);
  for (;;) {
    const ssize_t written = write(fd, events, size);
    if (written == static_cast<ssize_t>(size)) return true;
    if (written < 0 && errno == EINTR) continue;
    return false;
  }
}

const char* ButtonName(MouseButton button) {
  return button == MouseButton::Left ? "left" : button == MouseButton::Middle ? "middle" : "right";
}

input_event Event(unsigned short type, unsigned short code, int value) {
  input_event event;
  std::memset(&event, 0, sizeof event);  // time 0: the kernel stamps the event itself
  event.type = type;
  event.code = code;
  event.value = value;
  return event;
}

// The process's one virtual mouse. A desktop picks up a new input device only after a while
// (about a second, longer under emulation) and drops what the device sends before that, so the
// device is made once, ahead of the first run, and kept until the program ends; the kernel
// removes it, and releases the buttons it held, when its descriptor closes, also when the
// program is killed.
class VirtualMouse {
 public:
  // `declare` declares the device's events on the open descriptor; false when one is refused.
  using Declare = bool (*)(int fd);
  VirtualMouse(const char* name, Declare declare) : name_(name), declare_(declare) {}
  ~VirtualMouse() {
    if (fd_ < 0) return;
    ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
  }

  // The device's descriptor, made now if there is none yet; -1 and `reason` when it cannot be.
  int Get(std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) Create(reason);
    return fd_;
  }

  std::string SysName() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sysName_;
  }

 private:
  void Create(std::string& reason) {
    const int fd = OpenUinput(reason);
    if (fd < 0) return;
    uinput_setup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.version = 1;
    std::strncpy(setup.name, name_, UINPUT_MAX_NAME_SIZE - 1);
    const bool made =
        declare_(fd) && ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0;
    if (!made) {
      reason = std::string("the device cannot be made: ") + std::strerror(errno);
      close(fd);
      return;
    }
    char name[64] = {};
    if (ioctl(fd, UI_GET_SYSNAME(sizeof name - 1), name) >= 0) sysName_ = name;
    fd_ = fd;
    Trace("desktop: made the virtual device \"%s\" (%s)", name_, sysName_.c_str());
  }

  const char* name_;
  Declare declare_;
  std::mutex mutex_;
  int fd_ = -1;
  std::string sysName_;
};

// The middle button is declared also for a glove that never sends it: libinput turns left and
// right pressed together into a middle click (a paste) on a mouse without one, whatever it is
// told.
bool DeclareButtons(int fd) {
  return ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_KEYBIT, BTN_LEFT) == 0 &&
         ioctl(fd, UI_SET_KEYBIT, BTN_MIDDLE) == 0 && ioctl(fd, UI_SET_KEYBIT, BTN_RIGHT) == 0;
}

// The wheels come in 1/120 lines, with the whole lines beside them for readers that count
// those only.
bool DeclareMouse(int fd) {
  return DeclareButtons(fd) && ioctl(fd, UI_SET_EVBIT, EV_REL) == 0 &&
         ioctl(fd, UI_SET_RELBIT, REL_X) == 0 && ioctl(fd, UI_SET_RELBIT, REL_Y) == 0 &&
         ioctl(fd, UI_SET_RELBIT, REL_WHEEL) == 0 && ioctl(fd, UI_SET_RELBIT, REL_HWHEEL) == 0 &&
         ioctl(fd, UI_SET_RELBIT, REL_WHEEL_HI_RES) == 0 &&
         ioctl(fd, UI_SET_RELBIT, REL_HWHEEL_HI_RES) == 0;
}

bool DeclareAxis(int fd, unsigned short code) {
  uinput_abs_setup axis;
  std::memset(&axis, 0, sizeof axis);
  axis.code = code;
  axis.absinfo.minimum = 0;
  axis.absinfo.maximum = kTabletAxisMax;
  return ioctl(fd, UI_SET_ABSBIT, code) == 0 && ioctl(fd, UI_ABS_SETUP, &axis) == 0;
}

// No BTN_TOOL_* and no INPUT_PROP_DIRECT: a pointer that moves to places, not a pen or a touch
// screen.
bool DeclareTablet(int fd) {
  return DeclareButtons(fd) && ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0 && DeclareAxis(fd, ABS_X) &&
         DeclareAxis(fd, ABS_Y);
}

VirtualMouse& TheVirtualMouse() {
  static VirtualMouse mouse(kVirtualMouseName, DeclareMouse);
  return mouse;
}

// Made on the first run that puts the pointer at places, and kept like the mouse: a desktop
// drops what the tablet sends in its first second, which costs a place that the next packet
// gives again, where it would lose a relative step for good. A glove that moves by steps
// leaves the desktop with the one pointer device it had.
VirtualMouse& TheVirtualTablet() {
  static VirtualMouse tablet(kVirtualTabletName, DeclareTablet);
  return tablet;
}

class UinputDesktop : public Desktop {
 public:
  explicit UinputDesktop(int fd) : fd_(fd) {}

  // A relative device has no position to read, and on Wayland nothing else gives one.
  bool GetCursorPos(int&, int&) override { return false; }
  // Nor can it put the pointer at a place: nothing is sent.
  void SetCursorPos(int x, int y) override {
    Trace("desktop: no pointer to (%d, %d): the virtual mouse moves by steps only", x, y);
  }

  // The move goes out as it is, without reading the position (which cannot be read here), and
  // the desktop keeps the pointer on the screen; the operation's result stays what the caller
  // returns for every move. A zero move sends nothing: the kernel drops zero values, and an
  // empty frame carries nothing.
  void MoveCursorBy(int dx, int dy) override {
    input_event events[3];
    size_t count = 0;
    if (dx != 0) events[count++] = Event(EV_REL, REL_X, dx);
    if (dy != 0) events[count++] = Event(EV_REL, REL_Y, dy);
    if (count == 0) return;
    events[count++] = Event(EV_SYN, SYN_REPORT, 0);
    if (!WriteEvents(fd_, events, count)) Trace("desktop: move lost: %s", std::strerror(errno));
    TraceDetail("desktop: pointer by (%d, %d)", dx, dy);
  }

  // The tablet's range spans the desktop's screens, whatever their size in pixels: the place
  // goes as it is, in the axes' units. A place that is where the tablet put the pointer last
  // sends nothing.
  void PlaceCursor(double across, double down) override {
    if (tablet_ < 0) {
      std::string reason;
      tablet_ = TheVirtualTablet().Get(reason);
      if (tablet_ < 0) {
        if (!tabletTold_) Trace("desktop: cannot make the virtual tablet: %s", reason.c_str());
        tabletTold_ = true;
        return;
      }
    }
    const int x = PixelOf(across, kTabletAxisMax + 1);
    const int y = PixelOf(down, kTabletAxisMax + 1);
    input_event events[3];
    size_t count = 0;
    if (x != tabletX_) events[count++] = Event(EV_ABS, ABS_X, x);
    if (y != tabletY_) events[count++] = Event(EV_ABS, ABS_Y, y);
    if (count == 0) return;
    events[count++] = Event(EV_SYN, SYN_REPORT, 0);
    if (!WriteEvents(tablet_, events, count)) {
      Trace("desktop: place lost: %s", std::strerror(errno));
      return;
    }
    tabletX_ = x;
    tabletY_ = y;
    TraceDetail("desktop: pointer to (%d, %d) of %d", x, y, kTabletAxisMax);
  }

  // Buttons come from the device that moves the pointer, or a desktop may take them as another
  // pointer's.
  void SendButton(MouseButton button, bool down) override {
    const unsigned short code = button == MouseButton::Left     ? BTN_LEFT
                                : button == MouseButton::Middle ? BTN_MIDDLE
                                                                : BTN_RIGHT;
    const input_event events[] = {Event(EV_KEY, code, down ? 1 : 0), Event(EV_SYN, SYN_REPORT, 0)};
    if (!WriteEvents(tablet_ >= 0 ? tablet_ : fd_, events, 2))
      Trace("desktop: button lost: %s", std::strerror(errno));
    Trace("desktop: button %s %s", ButtonName(button), down ? "down" : "up");
  }

  // The fine steps go out as they come; a whole line goes beside them each time the fine steps
  // since the last one make one.
  void Scroll(int up, int right) override {
    input_event events[5];
    size_t count = 0;
    AddWheel(events, count, REL_WHEEL_HI_RES, REL_WHEEL, up, upUnits_);
    AddWheel(events, count, REL_HWHEEL_HI_RES, REL_HWHEEL, right, rightUnits_);
    if (count == 0) return;
    events[count++] = Event(EV_SYN, SYN_REPORT, 0);
    if (!WriteEvents(fd_, events, count)) Trace("desktop: scroll lost: %s", std::strerror(errno));
    TraceDetail("desktop: scroll up %d, right %d (1/120 lines)", up, right);
  }

  void SetScreenSaverActive(bool active) override { saver_.SetActive(active); }

 private:
  static void AddWheel(input_event* events, size_t& count, unsigned short fine,
                       unsigned short whole, int units, int& pending) {
    if (units == 0) return;
    events[count++] = Event(EV_REL, fine, units);
    const int lines = WholeLines(units, pending);
    if (lines != 0) events[count++] = Event(EV_REL, whole, lines);
  }

  int fd_;           // the process's virtual mouse, which outlives every run
  int tablet_ = -1;  // the process's virtual tablet, once this desktop has placed the pointer
  bool tabletTold_ = false;
  int tabletX_ = -1;  // where this desktop put the tablet's axes last
  int tabletY_ = -1;
  SessionScreenSaver saver_;
  int upUnits_ = 0;  // fine steps since the last whole line, each way
  int rightUnits_ = 0;
};

std::string UinputProblem(const std::string& reason) {
  return std::string("The pointer cannot be moved: ") + kUinputPath + " cannot be opened (" +
         reason +
         "). Install the udev rule 60-trevani-uinput.rules and log in again (see "
         "docs/user-guide.md), "
         "or run \"zervo-project check\".";
}

}  // namespace

std::string VirtualMouseSysName() { return TheVirtualMouse().SysName(); }
std::string VirtualTabletSysName() { return TheVirtualTablet().SysName(); }

bool MakeVirtualMouse(std::string& reason) { return TheVirtualMouse().Get(reason) >= 0; }

bool ProbeUinput(std::string& reason) {
  const int fd = OpenUinput(reason);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::unique_ptr<Desktop> OpenDesktop(DesktopBackend backend, std::string* problem) {
  if (backend == DesktopBackend::X11) return OpenX11Desktop(problem);
  std::string reason;
  const int fd = TheVirtualMouse().Get(reason);
  if (fd >= 0) {
    Trace("desktop: this run uses the virtual mouse \"%s\" (%s)", kVirtualMouseName,
          VirtualMouseSysName().c_str());
    if (problem) problem->clear();
    return std::make_unique<UinputDesktop>(fd);
  }
  Trace("desktop: cannot make the virtual mouse: %s", reason.c_str());
  std::string text = UinputProblem(reason);
  std::string x11Problem;
  std::unique_ptr<Desktop> fallback = OpenX11Desktop(&x11Problem);
  if (x11Problem.empty())
    text += " Until then it goes through the X server, which a Wayland desktop may not pass on.";
  if (problem) *problem = text;
  return fallback;
}

}  // namespace platform
