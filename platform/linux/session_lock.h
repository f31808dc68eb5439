// The lock that keeps a session without a bus to one program: a kernel lock (flock) on a file
// in the home folder, which goes with the process that holds it, however it ends. Nothing is
// read from the file or written into it, so that a file left behind, whatever it holds, never
// keeps a program from starting.
//
// Threading: GUI thread only.
#pragma once

#include <string>

namespace platform {

class SessionLock {
 public:
  enum class State {
    Held,           // ours until the object goes
    HeldElsewhere,  // another process holds it
    Unavailable,    // no file to lock (no home folder, a folder in its place, ...): no lock
  };

  // Locks `name` in the home folder (HOME, else the password file's entry).
  explicit SessionLock(const std::string& name);
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
};

}  // namespace platform
