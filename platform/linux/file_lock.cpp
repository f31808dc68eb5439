// The advisory lock on Linux: flock(LOCK_EX | LOCK_NB) on the lock file, tried again every few
// milliseconds until the wait is over. flock belongs to the open file, so two objects of one
// process keep each other out as two processes do.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/trace.h"

namespace platform {
namespace {

void SetError(std::string* error, const std::string& text) {
  Trace("%s", text.c_str());
  if (error) *error = text;
}

}  // namespace

bool FileLock::Acquire(const std::string& lockPath, int waitMs, std::string* error) {
  Release();
  busy_ = false;
  if (!MakeFolderOf(lockPath, error)) return false;
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, "cannot open the lock file " + lockPath + ": " + std::strerror(errno));
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int code = errno;
    if (code == EINTR) continue;
    if (code != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
      close(fd);
      busy_ = code == EWOULDBLOCK;
      SetError(error, code == EWOULDBLOCK ? lockPath + " stayed locked by another program for " +
                                                std::to_string(waitMs) + " ms"
                                          : "cannot lock " + lockPath + ": " + std::strerror(code));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  handle_ = fd;
  Trace("locked %s", lockPath.c_str());
  return true;
}

void FileLock::Release() {
  if (handle_ == kNoHandle) return;
  const int fd = static_cast<int>(handle_);
  handle_ = kNoHandle;
  flock(fd, LOCK_UN);
  close(fd);
}

}  // namespace platform
