/*
 * Keeps one symbolic link per COM number under the configuration folder; MakePortLink runs
 * PortLinkAllowed first, so a plain file or folder of that name is refused before anything is
 * written.
 */
#include "tools/zervo-project/port_link.h"

#include <filesystem>

#include "platform/folders.h"

namespace fs = std::filesystem;

std::string PortLinkPath(std::int32_t comport) {
  return platform::ConfigPath("ports/COM" + std::to_string(comport));
}

bool PortLinkAllowed(std::int32_t comport, std::string& error) {
  const std::string link = PortLinkPath(comport);
  std::error_code ec;
  // Looks at the link itself and not at its target, so a link whose device is unplugged still
  // counts as a link and may be replaced.
  const fs::file_status status = fs::symlink_status(link, ec);
  if (!fs::exists(status) || fs::is_symlink(status)) return true;
  error = "will not replace " + link + ": it is not a link";
  return false;
}

bool MakePortLink(std::int32_t comport, const std::string& device, std::string& previous,
                  std::string& error) {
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
  // Has to be read before the rename below replaces the old link; stays empty when there was none.
  if (fs::is_symlink(fs::symlink_status(link, ec))) previous = fs::read_symlink(link, ec).string();

  // A new link next to the old one, renamed over it: the port always points somewhere valid.
  const fs::path temporary = link.string() + ".new";
  // A leftover temporary link would make create_symlink fail; a missing one is no error.
  fs::remove(temporary, ec);
  fs::create_symlink(target, temporary, ec);
  if (ec) {
    error = "cannot make the link " + link.string() + ": " + ec.message();
    return false;
  }
  fs::rename(temporary, link, ec);
  if (ec) {
    error = "cannot make the link " + link.string() + ": " + ec.message();
    // The message is built first because this call overwrites `ec`.
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}
