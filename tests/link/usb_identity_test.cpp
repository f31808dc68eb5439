// The identity of a terminal's USB device, read from a sysfs tree made in a temporary folder as
// the kernel lays it out for a usb-serial adapter, a CDC-ACM board, a built-in UART and a
// pseudo-terminal (which has no device there at all); and which devices a port that comes back
// may take for the one it first opened.
#include "platform/linux/usb_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::IdentityRoots;
using platform::ReadUsbIdentity;
using platform::UsbIdentity;

// A sysfs tree of the test's own: devices with their attribute files (each ending in a line end,
// as the kernel writes them) and the /sys/dev/char links that lead to the terminals.
class FakeSysfs {
 public:
  FakeSysfs() {
    roots_.sys = temp_.File("sys");
    roots_.byId = temp_.File("by-id");
    fs::create_directories(roots_.sys + "/dev/char");
    fs::create_directories(roots_.byId);
  }

  void Device(const std::string& path, const std::map<std::string, std::string>& attributes) {
    const fs::path dir = fs::path(roots_.sys) / "devices" / path;
    fs::create_directories(dir);
    for (const auto& [name, value] : attributes) std::ofstream(dir / name) << value << "\n";
  }

  // A terminal at devices/<path>, numbered major:minor.
  dev_t Terminal(unsigned major, unsigned minor, const std::string& path) {
    Device(path, {{"dev", std::to_string(major) + ":" + std::to_string(minor)}});
    const std::string node = std::to_string(major) + ":" + std::to_string(minor);
    fs::create_symlink("../../devices/" + path, fs::path(roots_.sys) / "dev/char" / node);
    return makedev(major, minor);
  }

  // An adapter whose usb-serial driver makes ttyUSB<minor> on the USB port `usbPort`.
  dev_t UsbSerial(unsigned minor, const std::string& usbPort, const std::string& vendor,
                  const std::string& product, const std::string& serial,
                  const std::string& interface = "00") {
    const std::string usb = "pci0000:00/0000:00:04.0/usb1/" + usbPort;
    std::map<std::string, std::string> ids = {{"idVendor", vendor}, {"idProduct", product}};
    if (!serial.empty()) ids["serial"] = serial;
    Device(usb, ids);
    const std::string intf = usb + "/" + usbPort + ":1." + std::to_string(std::stoi(interface));
    Device(intf, {{"bInterfaceNumber", interface}});
    const std::string tty = "ttyUSB" + std::to_string(minor);
    Device(intf + "/" + tty, {{"port_number", "0"}});
    return Terminal(188, minor, intf + "/" + tty + "/tty/" + tty);
  }

  UsbIdentity Read(dev_t device) const { return ReadUsbIdentity(device, roots_); }
  const IdentityRoots& roots() const { return roots_; }

 private:
  testing_support::TempDir temp_;
  IdentityRoots roots_;
};

TEST(UsbIdentity, readFromSysfs_eachKindOfTerminal) {
  FakeSysfs sys;
  const dev_t ftdi = sys.UsbSerial(0, "1-1", "0403", "6001", "GLOVE01");
  const dev_t noSerial = sys.UsbSerial(1, "1-3", "1a86", "7523", "");
  sys.Device("pci0000:00/0000:00:04.0/usb1/1-2",
             {{"idVendor", "2341"}, {"idProduct", "0043"}, {"serial", "75933"}});
  sys.Device("pci0000:00/0000:00:04.0/usb1/1-2/1-2:1.0", {{"bInterfaceNumber", "00"}});
  const dev_t acm = sys.Terminal(166, 0, "pci0000:00/0000:00:04.0/usb1/1-2/1-2:1.0/tty/ttyACM0");
  const dev_t uart = sys.Terminal(4, 65, "platform/serial8250/tty/ttyS1");
  const dev_t pty = makedev(136, 5);  // pseudo-terminals have no device in sysfs

  const struct {
    const char* name;
    dev_t device;
    std::string identity;
  } cases[] = {
      {"usb-serial adapter", ftdi, "usb 0403:6001 serial GLOVE01 interface 00 port 0"},
      {"adapter without serial number", noSerial,
       "usb 1a86:7523 without serial number interface 00 port 0"},
      {"CDC-ACM board", acm, "usb 2341:0043 serial 75933 interface 00"},
      {"built-in UART", uart, "no USB identity"},
      {"pseudo-terminal", pty, "no USB identity"},
  };
  for (const auto& c : cases) {
    const UsbIdentity identity = sys.Read(c.device);
    EXPECT_EQ(identity.Describe(), c.identity) << c.name;
    EXPECT_EQ(identity.known(), c.identity != "no USB identity") << c.name;
  }
}

// Where sysfs says nothing of the device, a link in /dev/serial/by-id to the same device node
// names it (here /dev/null stands for the node: what counts is its device number).
TEST(UsbIdentity, noSysfsDevice_byIdLinkToTheSameNodeNamesIt) {
  FakeSysfs sys;
  struct stat null;
  ASSERT_EQ(stat("/dev/null", &null), 0);
  fs::create_symlink("/dev/null",
                     sys.roots().byId + "/usb-QEMU_QEMU_USB_SERIAL_GLOVE01-if00-port0");
  fs::create_symlink("/dev/zero", sys.roots().byId + "/usb-Other_Adapter_X-if00-port0");
  EXPECT_EQ(sys.Read(null.st_rdev).Describe(), "by-id usb-QEMU_QEMU_USB_SERIAL_GLOVE01-if00-port0");
  EXPECT_EQ(sys.Read(makedev(136, 7)).Describe(), "no USB identity");
}

// The glove's adapter comes back under another name and on another USB port; other adapters,
// and the other half of a two-port chip, are not it.
TEST(UsbIdentity, sameDevice_onlyTheFirstOpeningsAdapter) {
  FakeSysfs sys;
  const dev_t glove = sys.UsbSerial(0, "1-1", "0403", "6001", "GLOVE01");
  const dev_t gloveBack = sys.UsbSerial(1, "1-2", "0403", "6001", "GLOVE01");
  const dev_t otherSerial = sys.UsbSerial(2, "1-3", "0403", "6001", "GLOVE02");
  const dev_t otherModel = sys.UsbSerial(3, "1-4", "0403", "6015", "GLOVE01");
  const dev_t dualA = sys.UsbSerial(4, "1-5", "0403", "6010", "DUAL7", "00");
  const dev_t dualB = sys.UsbSerial(5, "1-5", "0403", "6010", "DUAL7", "01");
  const dev_t noSerial = sys.UsbSerial(6, "1-6", "1a86", "7523", "");
  const dev_t noSerialBack = sys.UsbSerial(7, "1-7", "1a86", "7523", "");
  const dev_t uart = sys.Terminal(4, 65, "platform/serial8250/tty/ttyS1");
  const dev_t pty = makedev(136, 5);

  const struct {
    const char* name;
    dev_t first;
    dev_t now;
    bool same;
  } cases[] = {
      {"the adapter back as ttyUSB1 on another port", glove, gloveBack, true},
      {"another adapter of the same model", glove, otherSerial, false},
      {"another model with the same serial number", glove, otherModel, false},
      {"a pseudo-terminal where the adapter was", glove, pty, false},
      {"a built-in UART where the adapter was", glove, uart, false},
      {"the other port of a two-port chip", dualA, dualB, false},
      {"an adapter without serial number, back", noSerial, noSerialBack, true},
      {"a pseudo-terminal first: a new one is taken", pty, makedev(136, 9), true},
      {"a pseudo-terminal first: an adapter the link now leads to", pty, glove, true},
      {"a UART first: the same UART", uart, uart, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::SameUsbDevice(sys.Read(c.first), sys.Read(c.now)), c.same) << c.name;
}

TEST(UsbIdentity, byIdNamesOnly_theSameNameIsTheSameDevice) {
  UsbIdentity first;
  first.byId = "usb-QEMU_QEMU_USB_SERIAL_GLOVE01-if00-port0";
  UsbIdentity other;
  other.byId = "usb-QEMU_QEMU_USB_SERIAL_GLOVE02-if00-port0";
  EXPECT_TRUE(platform::SameUsbDevice(first, first));
  EXPECT_FALSE(platform::SameUsbDevice(first, other));
  EXPECT_FALSE(platform::SameUsbDevice(first, UsbIdentity()));
}

}  // namespace
