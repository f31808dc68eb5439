#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/file_lock_wait.h"
#include "platform/trace.h"

namespace platform {

// Beside the file that is written, so that two links to one file share its lock.
std::string LockPathFor(const std::string& file) { return WrittenFile(file) + ".lock"; }

std::string NoLockText(const std::string& lockPath, const std::string& reason) {
  return "cannot take the lock " + lockPath + " (" + reason +
         "), so nothing was changed. It holds nothing: remove it (or what stands in its place) "
         "and try again, and it is made anew";
}

void SetLockError(std::string* error, const std::string& text) {
  Trace("%s", text.c_str());
  if (error) *error = text;
}

std::string StayedLockedText(const std::string& lockPath, int waitMs) {
  return lockPath + " stayed locked by another program for " + std::to_string(waitMs) + " ms";
}

}  // namespace platform
