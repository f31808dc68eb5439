// Which USB device a terminal belongs to, read from sysfs: so that a port opened again after its
// device went away can tell the glove's adapter from another one that now has its name.
//
// Threading: no state; safe on any thread.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

struct UsbIdentity {
  std::string vendor;     // idVendor of the USB device, "0403"
  std::string product;    // idProduct, "6001"
  std::string serial;     // its serial number; empty when it has none
  std::string interface;  // bInterfaceNumber of the terminal's interface, "00"
  std::string port;       // port_number of a usb-serial port, "0"; empty for other drivers
  std::string byId;       // the name under /dev/serial/by-id, looked for only when sysfs gave none

  // The device is known as a USB device at all (a pseudo-terminal or a built-in UART is not).
  bool known() const { return !vendor.empty() || !byId.empty(); }
  // "usb 0403:6001 serial GLOVE01 interface 00 port 0", or "by-id NAME", or "no USB identity".
  std::string Describe() const;
};

// Where the identity is read from; tests give a tree of their own.
struct IdentityRoots {
  std::string sys = "/sys";
  std::string byId = "/dev/serial/by-id";
};

// The identity of the character device numbered `device` (a stat's st_rdev): the USB device
// above /sys/dev/char/<major>:<minor>, or failing that a by-id link to the same device.
UsbIdentity ReadUsbIdentity(dev_t device, const IdentityRoots& roots = IdentityRoots());

// Whether a device found as `now` may be taken for the one that was `first`: any device when
// `first` had no identity; otherwise only one with the same vendor, product, serial number,
// interface and port (or, where only by-id names were known, the same name).
bool SameUsbDevice(const UsbIdentity& first, const UsbIdentity& now);

}  // namespace platform
