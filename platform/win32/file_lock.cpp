// The advisory lock on Windows: LockFileEx(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)
// on the first byte of the lock file, tried again every few milliseconds until the wait is over.
// The file is opened with full sharing, so that the lock, not the opening, keeps others out.
#include <windows.h>

#include <chrono>

#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/trace.h"
#include "platform/win32/win32_error.h"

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
  const HANDLE handle = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetError(error,
             Win32ErrorText(("cannot open the lock file " + lockPath).c_str(), GetLastError()));
    return false;
  }
  // The steady clock, not the tick count: its 16 ms steps would end a wait early.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    OVERLAPPED where = {};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
      break;
    const DWORD code = GetLastError();
    if (code != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= until) {
      CloseHandle(handle);
      busy_ = code == ERROR_LOCK_VIOLATION;
      SetError(error, code == ERROR_LOCK_VIOLATION
                          ? lockPath + " stayed locked by another program for " +
                                std::to_string(waitMs) + " ms"
                          : Win32ErrorText(("cannot lock " + lockPath).c_str(), code));
      return false;
    }
    Sleep(5);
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
