#include "platform/file_lock.h"
#include "platform/file_lock_wait.h"
#include "platform/trace.h"

namespace platform {

std::string LockPathFor(const std::string& file) { return file + ".lock"; }

void SetLockError(std::string* error, const std::string& text) {
  Trace("%s", text.c_str());
  if (error) *error = text;
}

std::string StayedLockedText(const std::string& lockPath, int waitMs) {
  return lockPath + " stayed locked by another program for " + std::to_string(waitMs) + " ms";
}

}  // namespace platform
