#include "platform/linux/session_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/trace.h"

namespace platform {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

SessionLock::SessionLock(const std::string& name) {
  const std::string home = HomeFolder();
  if (home.empty()) {
    Trace("no home folder: no lock file");
    return;
  }
  const std::string path = home + "/" + name;
  // A lock needs no write access: a file that may only be read (a read-only home folder, a
  // file left with another mode) is locked as it is. O_NOFOLLOW: a link is nobody's lock file.
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd_ < 0) fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat info;
  if (fd_ >= 0 && (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(fd_);
    fd_ = -1;
    errno = EISDIR;
  }
  if (fd_ < 0) {
    Trace("%s: %s: no lock file", path.c_str(), std::strerror(errno));
    return;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    Trace("%s: locked", path.c_str());
    return;
  }
  const int code = errno;
  close(fd_);
  fd_ = -1;
  if (code == EWOULDBLOCK) {
    state_ = State::HeldElsewhere;
    Trace("%s: locked by another process", path.c_str());
  } else {
    Trace("%s: flock: %s: no lock", path.c_str(), std::strerror(code));
  }
}

SessionLock::~SessionLock() {
  if (fd_ >= 0) close(fd_);  // the lock goes with the descriptor
}

}  // namespace platform
