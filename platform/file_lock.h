// The advisory lock that the programs which change one file take around "read it afresh, change
// it, save it": a lock file beside that file (its name with ".lock" added), held with flock on
// Linux and LockFileEx on Windows. Advisory: it keeps out only those who take it too, and
// readers need not, since a save replaces the file whole. The lock file itself stays.
//
// Threading: one object per thread; the lock is the process's while the object holds it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class FileLock {
 public:
  // How long a writer waits for another one by default: they hold the lock for a read and a
  // write of a small file, so a wait that long means a program that hangs while holding it.
  static constexpr int kDefaultWaitMs = 3000;

  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Locks `lockPath`, creating it (and its folder) when missing, waiting at most `waitMs` for
  // another holder to let go. False, with the path and the system's reason in `error`, when
  // it could not be locked in that time or not at all.
  bool Acquire(const std::string& lockPath, int waitMs, std::string* error);
  // Lets go; nothing when the lock is not held.
  void Release();
  bool held() const { return handle_ != kNoHandle; }
  // The last Acquire failed because another holder kept the lock for all of the wait (not
  // because the lock file could not be made or opened).
  bool busy() const { return busy_; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  bool busy_ = false;
};

// The lock file that guards `file`: beside it, its name with ".lock" added.
std::string LockPathFor(const std::string& file);

}  // namespace platform
