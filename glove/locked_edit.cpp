/*
 * Runs a read, change and replace of one file under its lock, returning at the first step that
 * fails with an outcome that names it. The lock is taken before the read, so the change works on
 * what the last locked writer left.
 */
#include "glove/locked_edit.h"

#include "platform/trace.h"

LockedEdit EditFileLocked(const std::string& path, const ByteChange& change, int waitMs) {
  LockedEdit edit;
  // A folder that cannot be made is a file that cannot be written: told as such, before the
  // lock beside the file is tried.
  if (!platform::MakeFolderOf(platform::WrittenFile(path), &edit.error)) {
    edit.outcome = LockedEdit::kNotWritten;
    return edit;
  }
  platform::FileLock lock;
  if (!lock.Acquire(platform::LockPathFor(path), waitMs, &edit.error)) {
    edit.outcome = lock.busy() ? LockedEdit::kBusy : LockedEdit::kNoLock;
    return edit;
  }
  std::vector<std::uint8_t> bytes;
  // Only a failed read stops the edit; a missing file goes on, so the change can create it from
  // empty bytes.
  if (platform::ReadFileBytes(path, bytes, &edit.error) == platform::ReadResult::kFailed) {
    edit.outcome = LockedEdit::kUnreadable;
    return edit;
  }
  if (!change(bytes)) {
    edit.outcome = LockedEdit::kDeclined;
    return edit;
  }
  switch (platform::ReplaceFileWhole(path, bytes, &edit.error)) {
    case platform::ReplaceResult::kReplaced:
      break;
    case platform::ReplaceResult::kReadOnly:
      edit.outcome = LockedEdit::kReadOnly;
      return edit;
    case platform::ReplaceResult::kFailed:
      edit.outcome = LockedEdit::kNotWritten;
      return edit;
  }
  edit.outcome = LockedEdit::kSaved;
  platform::Trace("edited %s under its lock", path.c_str());
  return edit;
}
