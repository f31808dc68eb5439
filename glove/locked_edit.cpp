#include "glove/locked_edit.h"

#include "platform/trace.h"

LockedEdit EditFileLocked(const std::string& path, const ByteChange& change, int waitMs) {
  LockedEdit edit;
  platform::FileLock lock;
  if (!lock.Acquire(platform::LockPathFor(path), waitMs, &edit.error)) {
    // A lock file that cannot be made is a file that cannot be written either.
    edit.outcome = lock.busy() ? LockedEdit::kBusy : LockedEdit::kNotWritten;
    return edit;
  }
  std::vector<std::uint8_t> bytes;
  if (platform::ReadFileBytes(path, bytes, &edit.error) == platform::ReadResult::kFailed) {
    edit.outcome = LockedEdit::kUnreadable;
    return edit;
  }
  if (!change(bytes)) {
    edit.outcome = LockedEdit::kDeclined;
    return edit;
  }
  if (!platform::ReplaceFileBytes(path, bytes, &edit.error)) {
    edit.outcome = LockedEdit::kNotWritten;
    return edit;
  }
  edit.outcome = LockedEdit::kSaved;
  platform::Trace("edited %s under its lock", path.c_str());
  return edit;
}
