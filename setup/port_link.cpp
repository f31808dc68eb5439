/*
 * Manages the symbolic links that map COM numbers to serial devices, and describes where a number
 * leads. MakePortLink refuses to replace anything but a link, hands back the old target in
 * `previous`, and swaps in the new link; RestorePortLink takes that value to undo the change.
 * PortDevice and PortTarget share one lookup and differ only in how they word it.
 */
#include "setup/port_link.h"

#include <filesystem>

#include "link/serial_link.h"
#include "platform/folders.h"
#include "platform/serial_port.h"

namespace setup {

namespace fs = std::filesystem;

std::string PortLinkPath(std::int32_t comport) {
  return platform::ConfigPath("ports/COM" + std::to_string(comport));
}

bool PortLinkAllowed(std::int32_t comport, std::string& error) {
  const std::string link = PortLinkPath(comport);
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose device is unplugged is still seen as
  // a link and may be replaced.
  const fs::file_status status = fs::symlink_status(link, ec);
  if (!fs::exists(status) || fs::is_symlink(status)) return true;
  error = "will not replace " + link + ": it is not a link";
  return false;
}

namespace {

// Points `link` at `target` through a new link renamed over it, so that the port always points
// somewhere valid.
bool PointLink(const fs::path& link, const fs::path& target, std::string& error) {
  // Placed beside the link, so the rename stays within one file system and replaces the old link
  // in one step.
  const fs::path temporary = link.string() + ".new";
  std::error_code ec;
  // Clears a leftover of an interrupted call, which would make create_symlink fail. Finding none
  // is no error.
  fs::remove(temporary, ec);
  fs::create_symlink(target, temporary, ec);
  if (!ec) fs::rename(temporary, link, ec);
  if (ec) {
    error = "cannot make the link " + link.string() + ": " + ec.message();
    // Comes after the message is built, because this call overwrites `ec`.
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace

bool MakePortLink(std::int32_t comport, const std::string& device, std::string& previous,
                  std::string& error) {
  // Empty tells RestorePortLink that there was no link before, so that it removes the new one.
  previous.clear();
  if (!PortLinkAllowed(comport, error)) return false;
  const fs::path link = PortLinkPath(comport);
  std::error_code ec;
  fs::create_directories(link.parent_path(), ec);
  if (ec) {
    error = "cannot create " + link.parent_path().string() + ": " + ec.message();
    return false;
  }
  // Relative to where the user stands, not to the ports folder.
  const fs::path target = fs::absolute(device, ec);
  if (ec) {
    error = "bad device path " + device + ": " + ec.message();
    return false;
  }
  // Must be read before PointLink, which replaces the old link.
  if (fs::is_symlink(fs::symlink_status(link, ec))) previous = fs::read_symlink(link, ec).string();
  return PointLink(link, target, error);
}

bool RestorePortLink(std::int32_t comport, const std::string& previous, std::string& error) {
  const fs::path link = PortLinkPath(comport);
  // The old target is put back exactly as it was stored, relative or not.
  if (!previous.empty()) return PointLink(link, previous, error);
  std::error_code ec;
  fs::remove(link, ec);
  if (ec) {
    error = "cannot remove the link " + link.string() + ": " + ec.message();
    return false;
  }
  return true;
}

namespace {

// The device that a run opens for `comport` (empty for none), and where it points when it is a
// link (empty otherwise).
struct PortReach {
  std::string device;
  std::string target;
};

PortReach ReachOf(std::int32_t comport) {
  PortReach reach;
  reach.device = platform::ResolvePortDevice(SerialLink::PortName(comport));
  if (reach.device.empty()) return reach;
  std::error_code ec;
  // Reading fails when the device is no link, which leaves `target` empty. Just one step is
  // followed, so a link to a link shows the second link.
  const fs::path target = fs::read_symlink(reach.device, ec);
  if (!ec) reach.target = target.string();
  return reach;
}

}  // namespace

// Shows both ends of a link, as in "link -> device", or the device alone when it is no link.
std::string PortDevice(std::int32_t comport) {
  const PortReach reach = ReachOf(comport);
  if (reach.device.empty()) return "(no device)";
  return reach.target.empty() ? reach.device : reach.device + " -> " + reach.target;
}

// Gives only the far end. "(no device)" is text to show, not a path to open.
std::string PortTarget(std::int32_t comport) {
  const PortReach reach = ReachOf(comport);
  if (reach.device.empty()) return "(no device)";
  return reach.target.empty() ? reach.device : reach.target;
}

}  // namespace setup
