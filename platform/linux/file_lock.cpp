// The advisory lock on Linux: flock(LOCK_EX | LOCK_NB) on the lock file, tried again every few
// milliseconds until the wait is over. flock belongs to the open file, so two objects of one
// process keep each other out as two processes do.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/file_lock_wait.h"
#include "platform/trace.h"

namespace platform {

bool FileLock::Acquire(const std::string& lockPath, int waitMs, std::string* error) {
  Release();
  busy_ = false;
  if (!MakeFolderOf(lockPath, error)) return false;
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // flock needs no write access: a lock file that another user made (one run with sudo) or
  // that is read-only is taken through a descriptor for reading.
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLockError(error, NoLockText(lockPath, std::strerror(errno)));
    return false;
  }
  int code = 0;
  const LockTry result = TryLockFor(waitMs, [&] {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      code = errno;
      if (code != EINTR) return code == EWOULDBLOCK ? LockTry::kBusy : LockTry::kFailed;
    }
    return LockTry::kLocked;
  });
  if (result != LockTry::kLocked) {
    close(fd);
    busy_ = result == LockTry::kBusy;
    SetLockError(error, busy_ ? StayedLockedText(lockPath, waitMs)
                              : NoLockText(lockPath, std::strerror(code)));
    return false;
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
