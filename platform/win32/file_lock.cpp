// The advisory lock on Windows: LockFileEx(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)
// on the first byte of the lock file, tried again every few milliseconds until the wait is over.
// The file is opened with full sharing, so that the lock, not the opening, keeps others out.
#include <windows.h>

#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/file_lock_wait.h"
#include "platform/trace.h"
#include "platform/win32/win32_error.h"

namespace platform {
namespace {

// The system's text alone: "<message> (error N)".
std::string SystemReason(DWORD code) { return Win32ErrorText("", code).substr(2); }

}  // namespace

bool FileLock::Acquire(const std::string& lockPath, int waitMs, std::string* error) {
  Release();
  busy_ = false;
  if (!MakeFolderOf(lockPath, error)) return false;
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // LockFileEx needs read or write access, not both: a read-only lock file is locked for reading.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    handle = CreateFileA(lockPath.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetLockError(error, NoLockText(lockPath, SystemReason(GetLastError())));
    return false;
  }
  DWORD code = 0;
  const LockTry result = TryLockFor(waitMs, [&] {
    OVERLAPPED where = {};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
      return LockTry::kLocked;
    code = GetLastError();
    return code == ERROR_LOCK_VIOLATION ? LockTry::kBusy : LockTry::kFailed;
  });
  if (result != LockTry::kLocked) {
    CloseHandle(handle);
    busy_ = result == LockTry::kBusy;
    SetLockError(error, busy_ ? StayedLockedText(lockPath, waitMs)
                              : NoLockText(lockPath, SystemReason(code)));
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  Trace("locked %s", lockPath.c_str());
  return true;
}

void FileLock::Release() {
  if (handle_ == kNoHandle) return;
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  handle_ = kNoHandle;
  OVERLAPPED where = {};
  UnlockFileEx(handle, 0, 1, 0, &where);
  CloseHandle(handle);
}

}  // namespace platform
