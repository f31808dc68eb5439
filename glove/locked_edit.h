// One change to a file that other programs change too, without undoing theirs: under the
// file's advisory lock (platform/file_lock.h), the file is read afresh, the change is made to
// what it holds now, the result replaces the file whole, and the lock is let go. Every writer
// of the project file (and of the files beside it) goes through here.
//
// Threading: any thread; the change runs on the caller's thread while the lock is held, so it
// must not wait on anything but the bytes it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_lock.h"

struct LockedEdit {
  enum Outcome {
    kSaved,       // the change was made and the file replaced
    kDeclined,    // the change left the file as it was (nothing written)
    kBusy,        // another writer held the lock for all of the wait
    kNoLock,      // the lock could not be had at all (its file cannot be opened or locked):
                  // nothing was read or written
    kUnreadable,  // the file is there but was not read whole: not saved over
    kReadOnly,    // the file is read-only (made so by its user): not saved over
    kNotWritten,  // the new file could not be written; the old one is as it was
  };
  Outcome outcome = kDeclined;
  std::string error;  // other than kSaved, kDeclined: the path, the reason and, where there is
                      // one, what to do
  bool saved() const { return outcome == kSaved; }
};

// The change: given the bytes of the file as it is now (empty when it is missing), changes
// them in place and returns true, or returns false to leave the file alone.
using ByteChange = std::function<bool(std::vector<std::uint8_t>& bytes)>;

LockedEdit EditFileLocked(const std::string& path, const ByteChange& change,
                          int waitMs = platform::FileLock::kDefaultWaitMs);
