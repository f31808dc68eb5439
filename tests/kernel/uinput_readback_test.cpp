// The virtual mouse against a real kernel (these cases run in a guest system booted for them):
// what the back end sends is read back from the device's event node as the desktop reads it.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/desktop_backend.h"
#include "pointer/pointer_actions.h"
#include "tests/support/child_process.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

struct Ev {
  int type, code, value;
  bool operator==(const Ev& o) const {
    return type == o.type && code == o.code && value == o.value;
  }
};
void PrintTo(const Ev& e, std::ostream* os) {
  *os << "{" << e.type << ", " << e.code << ", " << e.value << "}";
}
const Ev kSyn{EV_SYN, SYN_REPORT, 0};

// /dev/input/eventN of the device named `sysName` ("input5").
std::string EventNode(const std::string& sysName) {
  const std::string folder = "/sys/devices/virtual/input/" + sysName;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {};
  std::string node;
  while (dirent* entry = readdir(dir))
    if (std::strncmp(entry->d_name, "event", 5) == 0)
      node = "/dev/input/" + std::string(entry->d_name);
  closedir(dir);
  return node;
}

bool HasNode(const std::string& sysName, const char* prefix) {
  const std::string folder = "/sys/devices/virtual/input/" + sysName;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir))
    found |= std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0;
  closedir(dir);
  return found;
}

// The event node as a reader of the desktop's opens it.
class EventReader {
 public:
  explicit EventReader(const std::string& node) : fd_(open(node.c_str(), O_RDONLY | O_NONBLOCK)) {}
  ~EventReader() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Every event that arrives within `quietMs` of the last one.
  std::vector<Ev> Read(int quietMs = 200) {
    std::vector<Ev> events;
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, quietMs) > 0) {
      input_event e;
      const ssize_t n = read(fd_, &e, sizeof e);
      if (n != sizeof e) {
        lastError_ = n < 0 ? errno : 0;
        break;
      }
      events.push_back({e.type, e.code, e.value});
    }
    return events;
  }
  int lastError() const { return lastError_; }

 private:
  int fd_;
  int lastError_ = 0;
};

bool BitSet(const std::vector<unsigned char>& bits, int bit) {
  return bits[bit / 8] & (1 << (bit % 8));
}

std::vector<int> SetBits(int fd, int type, int count) {
  std::vector<unsigned char> bits((count + 7) / 8);
  if (ioctl(fd, EVIOCGBIT(type, bits.size()), bits.data()) < 0) return {-1};
  std::vector<int> set;
  for (int bit = 0; bit < count; ++bit)
    if (BitSet(bits, bit)) set.push_back(bit);
  return set;
}

class VirtualMouse : public testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    desktop = platform::OpenDesktop(platform::DesktopBackend::Uinput, &problem);
    ASSERT_EQ(problem, "");
    sysName = platform::VirtualMouseSysName();
    ASSERT_FALSE(sysName.empty());
    reader = std::make_unique<EventReader>(EventNode(sysName));
    ASSERT_TRUE(reader->ok()) << EventNode(sysName) << ": " << std::strerror(errno);
  }

  std::unique_ptr<platform::Desktop> desktop;
  std::string sysName;
  std::unique_ptr<EventReader> reader;
};

TEST_F(VirtualMouse, nameBusAndCapabilities) {
  char name[256] = {};
  ASSERT_GE(ioctl(reader->fd(), EVIOCGNAME(sizeof name - 1), name), 0);
  EXPECT_STREQ(name, "Trevani glove pointer");
  EXPECT_STREQ(name, platform::kVirtualMouseName);
  input_id id;
  ASSERT_EQ(ioctl(reader->fd(), EVIOCGID, &id), 0);
  EXPECT_EQ(id.bustype, BUS_VIRTUAL);
  EXPECT_THAT(SetBits(reader->fd(), 0, EV_CNT), ElementsAre(EV_SYN, EV_KEY, EV_REL));
  // The two wheels in whole lines and in 1/120 lines, for a finger that scrolls.
  EXPECT_THAT(
      SetBits(reader->fd(), EV_REL, REL_CNT),
      ElementsAre(REL_X, REL_Y, REL_HWHEEL, REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES));
  // The middle button is there for the desktop's sake even where no finger sends it.
  EXPECT_THAT(SetBits(reader->fd(), EV_KEY, KEY_CNT), ElementsAre(BTN_LEFT, BTN_RIGHT, BTN_MIDDLE));
  // Console tools such as gpm read it too.
  EXPECT_TRUE(HasNode(sysName, "mouse"));
  // The same device serves every desktop the process opens.
  std::string problem;
  auto second = platform::OpenDesktop(platform::DesktopBackend::Uinput, &problem);
  EXPECT_EQ(platform::VirtualMouseSysName(), sysName);
  int x = 0, y = 0;
  EXPECT_FALSE(second->GetCursorPos(x, y));
}

TEST_F(VirtualMouse, everyMoveArrivesWithItsExactDeltas) {
  struct Move {
    int dx, dy;
  };
  const Move moves[] = {{3, 2}, {-7, 0},   {0, -20},           {200, -150},
                        {1, 1}, {-20, 20}, {INT_MAX, INT_MIN}, {0, 9}};
  DesktopPointerActions actions(*desktop);
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << "move " << m.dx << ", " << m.dy);
    EXPECT_EQ(actions.MoveCursorBy(m.dx, m.dy), 1);
    std::vector<Ev> expected;
    if (m.dx) expected.push_back({EV_REL, REL_X, m.dx});
    if (m.dy) expected.push_back({EV_REL, REL_Y, m.dy});
    expected.push_back(kSyn);
    EXPECT_THAT(reader->Read(), ElementsAreArray(expected));
  }
  // A run's burst: ten steps in a row, each its own frame.
  for (int i = 0; i < 10; ++i) actions.MoveCursorBy(5, -3);
  std::vector<Ev> burst;
  for (int i = 0; i < 10; ++i)
    burst.insert(burst.end(), {{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -3}, kSyn});
  EXPECT_THAT(reader->Read(), ElementsAreArray(burst));
}

TEST_F(VirtualMouse, zeroMoveSendsNothing) {
  DesktopPointerActions actions(*desktop);
  EXPECT_EQ(actions.MoveCursorBy(0, 0), 1);
  EXPECT_THAT(reader->Read(), IsEmpty());
  actions.MoveCursorBy(0, 0);
  actions.MoveCursorBy(4, 0);
  EXPECT_THAT(reader->Read(), ElementsAre(Ev{EV_REL, REL_X, 4}, kSyn));
  desktop->SetCursorPos(100, 100);  // a relative device cannot be put at a place
  EXPECT_THAT(reader->Read(), IsEmpty());
}

TEST_F(VirtualMouse, bothButtons_pressAndRelease) {
  DesktopPointerActions actions(*desktop);
  EXPECT_EQ(actions.LeftDown(), 0);
  EXPECT_THAT(reader->Read(), ElementsAre(Ev{EV_KEY, BTN_LEFT, 1}, kSyn));
  EXPECT_EQ(actions.RightDown(), 0);
  EXPECT_THAT(reader->Read(), ElementsAre(Ev{EV_KEY, BTN_RIGHT, 1}, kSyn));
  std::vector<unsigned char> keys(KEY_CNT / 8 + 1);
  ASSERT_GE(ioctl(reader->fd(), EVIOCGKEY(keys.size()), keys.data()), 0);
  EXPECT_TRUE(BitSet(keys, BTN_LEFT));
  EXPECT_TRUE(BitSet(keys, BTN_RIGHT));
  EXPECT_EQ(actions.LeftUp(), 0);
  EXPECT_THAT(reader->Read(), ElementsAre(Ev{EV_KEY, BTN_LEFT, 0}, kSyn));
  actions.MoveCursorBy(-2, 0);  // a drag with the right button
  EXPECT_EQ(actions.RightUp(), 0);
  EXPECT_THAT(reader->Read(),
              ElementsAre(Ev{EV_REL, REL_X, -2}, kSyn, Ev{EV_KEY, BTN_RIGHT, 0}, kSyn));
}

// The wheels in 1/120 lines as they come, with a whole line beside them each time the fine steps
// make one (each wheel counts its own, a turn back takes the carried part with it).
TEST_F(VirtualMouse, wheels_fineStepsAsSent_wholeLinesWhenTheyAddUp) {
  struct Turn {
    int up, right;
    std::vector<Ev> events;
  };
  const Turn turns[] = {
      {120, 0, {{EV_REL, REL_WHEEL_HI_RES, 120}, {EV_REL, REL_WHEEL, 1}, kSyn}},
      {-360, 0, {{EV_REL, REL_WHEEL_HI_RES, -360}, {EV_REL, REL_WHEEL, -3}, kSyn}},
      {0, 120, {{EV_REL, REL_HWHEEL_HI_RES, 120}, {EV_REL, REL_HWHEEL, 1}, kSyn}},
      {0, -240, {{EV_REL, REL_HWHEEL_HI_RES, -240}, {EV_REL, REL_HWHEEL, -2}, kSyn}},
      {60, 0, {{EV_REL, REL_WHEEL_HI_RES, 60}, kSyn}},
      {60,
       -40,
       {{EV_REL, REL_WHEEL_HI_RES, 60},
        {EV_REL, REL_WHEEL, 1},
        {EV_REL, REL_HWHEEL_HI_RES, -40},
        kSyn}},
      {-30,
       -80,
       {{EV_REL, REL_WHEEL_HI_RES, -30},
        {EV_REL, REL_HWHEEL_HI_RES, -80},
        {EV_REL, REL_HWHEEL, -1},
        kSyn}},
      {30, 40, {{EV_REL, REL_WHEEL_HI_RES, 30}, {EV_REL, REL_HWHEEL_HI_RES, 40}, kSyn}},
      {0, 0, {}},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(testing::Message() << "scroll " << t.up << ", " << t.right);
    desktop->Scroll(t.up, t.right);
    EXPECT_THAT(reader->Read(), ElementsAreArray(t.events));
  }
}

// The tablet, made by the first place: its axes span 0 to the axes' maximum, each place goes out
// in those units, a place already held sends nothing, and the buttons then come from the tablet.
TEST_F(VirtualMouse, tablet_placesInTheAxesUnits_buttonsFromIt) {
  desktop->PlaceCursor(0.5, 0.5);
  const std::string tabletName = platform::VirtualTabletSysName();
  ASSERT_FALSE(tabletName.empty());
  ASSERT_NE(tabletName, sysName);
  EventReader tablet(EventNode(tabletName));
  ASSERT_TRUE(tablet.ok()) << EventNode(tabletName);
  char name[256] = {};
  ASSERT_GE(ioctl(tablet.fd(), EVIOCGNAME(sizeof name - 1), name), 0);
  EXPECT_STREQ(name, "Trevani glove tablet");
  EXPECT_THAT(SetBits(tablet.fd(), 0, EV_CNT), ElementsAre(EV_SYN, EV_KEY, EV_ABS));
  EXPECT_THAT(SetBits(tablet.fd(), EV_ABS, ABS_CNT), ElementsAre(ABS_X, ABS_Y));
  EXPECT_THAT(SetBits(tablet.fd(), EV_KEY, KEY_CNT), ElementsAre(BTN_LEFT, BTN_RIGHT, BTN_MIDDLE));
  std::vector<unsigned char> props(INPUT_PROP_CNT / 8 + 1);
  ASSERT_GE(ioctl(tablet.fd(), EVIOCGPROP(props.size()), props.data()), 0);
  EXPECT_FALSE(BitSet(props, INPUT_PROP_DIRECT)) << "a touch screen, not a pointer";
  for (int axis : {ABS_X, ABS_Y}) {
    input_absinfo info{};
    ASSERT_EQ(ioctl(tablet.fd(), EVIOCGABS(axis), &info), 0);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, platform::kVirtualTabletAxisMax);
  }

  struct Place {
    double across, down;
    std::vector<Ev> events;
  };
  const Place places[] = {
      {0, 0, {{EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 0}, kSyn}},
      {1, 1, {{EV_ABS, ABS_X, 32767}, {EV_ABS, ABS_Y, 32767}, kSyn}},
      {0.25, 0.75, {{EV_ABS, ABS_X, 8192}, {EV_ABS, ABS_Y, 24575}, kSyn}},
      {0.25, 0.75, {}},
      {0.25, 0.5, {{EV_ABS, ABS_Y, 16384}, kSyn}},
      {-0.5, 2, {{EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 32767}, kSyn}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << "place " << p.across << ", " << p.down);
    desktop->PlaceCursor(p.across, p.down);
    EXPECT_THAT(tablet.Read(), ElementsAreArray(p.events));
  }
  DesktopPointerActions actions(*desktop);
  actions.LeftDown();
  actions.LeftUp();
  EXPECT_THAT(tablet.Read(),
              ElementsAre(Ev{EV_KEY, BTN_LEFT, 1}, kSyn, Ev{EV_KEY, BTN_LEFT, 0}, kSyn));
  EXPECT_THAT(reader->Read(), IsEmpty());
}

// A program killed while it holds a button: its device goes away. The kernel releases the button
// as it goes, but a reader of the event node is told only that the device is gone (the X stage
// shows the release as the desktop sees it).
TEST(VirtualMouseOfAKilledProgram, goesAway_withItsButtonReleased) {
  testing_support::ChildProcess holder({TREVANI_HOLD_BUTTON});
  const std::string sysName = holder.ReadLine();
  ASSERT_FALSE(sysName.empty());
  const std::string node = EventNode(sysName);
  EventReader reader(node);
  ASSERT_TRUE(reader.ok()) << node;
  holder.Write("go\n");
  ASSERT_EQ(holder.ReadLine(), "held");
  EXPECT_THAT(reader.Read(), ElementsAre(Ev{EV_KEY, BTN_LEFT, 1}, kSyn));

  holder.Kill(SIGKILL);
  const std::vector<Ev> last = reader.Read();
  if (!last.empty()) {
    EXPECT_THAT(last, ElementsAre(Ev{EV_KEY, BTN_LEFT, 0}, kSyn));
  }
  EXPECT_EQ(reader.lastError(), ENODEV);
  EXPECT_NE(access(("/sys/devices/virtual/input/" + sysName).c_str(), F_OK), 0);
}

}  // namespace
