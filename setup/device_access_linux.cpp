/*
 * Works out what a device path leads to, which by-id name stands for it, and how a user who was
 * refused could get access. PermissionFix reads the device's owner, group and mode with one stat
 * call, and the helpers word their parts of the advice from that same result. RealPath follows
 * links, and StableName uses it to tell whether two paths mean one device.
 */
#include "setup/device_access.h"

#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>

#include <string>

#include "platform/linux/usb_identity.h"

namespace setup {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath fails when any part of the path is missing, so a dangling link gives an empty string
  // too.
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

namespace {

std::string UserName(uid_t uid) {
  const passwd* user = getpwuid(uid);
  // An id without an entry in the user database is shown as its number.
  return user ? user->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* owner = getgrgid(gid);
  return owner ? owner->gr_name : std::to_string(gid);
}

bool ReadsAndWrites(mode_t mode, mode_t read, mode_t write) {
  // Both bits must be set: a group with mode 0640 can read but not write, which does not count.
  return (mode & read) && (mode & write);
}

// "only root" or "root and the group uucp": who the device's mode lets read and write it.
std::string WhoMayOpen(const struct stat& info) {
  const std::string owner = UserName(info.st_uid);
  const bool group = ReadsAndWrites(info.st_mode, S_IRGRP, S_IWGRP);
  // Mode 0000 admits neither owner nor group and leaves root, whom mode bits do not stop; 0600
  // names the owner alone.
  if (!ReadsAndWrites(info.st_mode, S_IRUSR, S_IWUSR) && !group) return "only root";
  if (!group) return "only " + owner;
  return owner + " and the group " + GroupName(info.st_gid);
}

// A rule that gives the user at the machine's seat the adapter, by its USB ids where known.
std::string AdapterRule(const struct stat& info) {
  // st_rdev is the number of the device that the node stands for; st_dev would be that of the file
  // system holding the node.
  const platform::UsbIdentity usb = platform::ReadUsbIdentity(info.st_rdev);
  const std::string ids =
      usb.vendor.empty()
          ? std::string("ATTRS{idVendor}==\"VVVV\", ATTRS{idProduct}==\"PPPP\"")
          : "ATTRS{idVendor}==\"" + usb.vendor + "\", ATTRS{idProduct}==\"" + usb.product + "\"";
  return "SUBSYSTEM==\"tty\", " + ids + ", TAG+=\"uaccess\"";
}

}  // namespace

std::string PermissionFix(const std::string& device) {
  struct stat info;
  // stat follows links, so owner and mode are those of the device, not of a by-id name or port
  // link.
  if (stat(device.c_str(), &info) != 0) return "ask the system's administrator for access";
  const std::string group = GroupName(info.st_gid);
  // Joining the group helps only where its members may read and write; never the group root.
  if (info.st_gid != 0 && ReadsAndWrites(info.st_mode, S_IRGRP, S_IWGRP))
    return "it belongs to the group " + group + "; join it with: sudo usermod -aG " + group +
           " $USER, then log out and in again (the group counts from a new login)";
  char mode[8];
  // The mask drops the file type, so a character device's 020660 prints as 0660.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return WhoMayOpen(info) + " may open it (owner " + UserName(info.st_uid) + ", group " + group +
         ", mode " + mode +
         "); a udev rule for the glove's adapter gives it to the user at the machine's seat: "
         "the line " +
         AdapterRule(info) +
         " in /etc/udev/rules.d/70-glove-adapter.rules (the ids from udevadm info "
         "--attribute-walk " +
         device + "), then plug the adapter in again; or ask the system's administrator for access";
}

std::string StableName(const std::string& device) {
  const std::string real = RealPath(device);
  // Without this return, a dangling by-id link, whose real path is empty as well, would match a
  // missing device.
  if (real.empty()) return std::string();
  DIR* dir = opendir("/dev/serial/by-id");
  if (!dir) return std::string();
  std::string name;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/dev/serial/by-id/") + entry->d_name;
    if (RealPath(path) == real) {
      name = path;
      break;
    }
  }
  closedir(dir);
  return name;
}

}  // namespace setup
