#include "platform/linux/usb_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, without its line end; empty when there is none.
std::string Attribute(const fs::path& dir, const char* name) {
  std::ifstream in(dir / name);
  std::string value;
  if (!in || !std::getline(in, value)) return std::string();
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' '))
    value.pop_back();
  return value;
}

bool HasAttribute(const fs::path& dir, const char* name) {
  std::error_code code;
  return fs::is_regular_file(dir / name, code);
}

// Walks up from the terminal's device in the sysfs tree to the USB device, noting the
// usb-serial port and the interface on the way (the by-id name has both: "-if00-port0").
bool ReadFromSysfs(dev_t device, const std::string& sysRoot, UsbIdentity& identity) {
  std::error_code code;
  const fs::path root = fs::canonical(sysRoot, code);
  if (code) return false;
  const std::string node = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  fs::path dir = fs::canonical(root / "dev" / "char" / node, code);
  if (code) return false;  // no sysfs device: a pseudo-terminal
  for (; dir != root && dir.has_relative_path() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    if (HasAttribute(dir, "idVendor") && HasAttribute(dir, "idProduct")) {
      identity.vendor = Attribute(dir, "idVendor");
      identity.product = Attribute(dir, "idProduct");
      identity.serial = Attribute(dir, "serial");
      return !identity.vendor.empty();
    }
    if (identity.interface.empty() && HasAttribute(dir, "bInterfaceNumber"))
      identity.interface = Attribute(dir, "bInterfaceNumber");
    if (identity.port.empty() && HasAttribute(dir, "port_number"))
      identity.port = Attribute(dir, "port_number");
  }
  return false;  // a device of another bus: a built-in UART
}

std::string ByIdName(dev_t device, const std::string& folder) {
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    struct stat info;
    if (stat(entry.path().c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device)
      return entry.path().filename().string();
  }
  return std::string();
}

}  // namespace

std::string UsbIdentity::Describe() const {
  if (!vendor.empty()) {
    std::string text = "usb " + vendor + ":" + product;
    text += serial.empty() ? " without serial number" : " serial " + serial;
    if (!interface.empty()) text += " interface " + interface;
    if (!port.empty()) text += " port " + port;
    return text;
  }
  if (!byId.empty()) return "by-id " + byId;
  return "no USB identity";
}

UsbIdentity ReadUsbIdentity(dev_t device, const IdentityRoots& roots) {
  UsbIdentity identity;
  if (ReadFromSysfs(device, roots.sys, identity)) return identity;
  identity = UsbIdentity();
  identity.byId = ByIdName(device, roots.byId);
  return identity;
}

bool SameUsbDevice(const UsbIdentity& first, const UsbIdentity& now) {
  if (!first.known()) return true;
  if (!first.vendor.empty())
    return now.vendor == first.vendor && now.product == first.product &&
           now.serial == first.serial && now.interface == first.interface && now.port == first.port;
  return now.byId == first.byId;
}

}  // namespace platform
