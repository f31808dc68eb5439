// The session face: one program per user session, and the way a later start of the program hands
// its command to the one that runs.
//
// Linux: the session bus name io.github.trevani.Trevani (its methods and its State property),
// with the toolkit's lock file for a session without a bus. Windows: the toolkit's single-instance
// check and its IPC.
//
// Threading: GUI thread only. ClaimSession runs before the toolkit's event loop; the commands of
// later programs reach the receiver from that loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace platform {

enum class Remote { Raise, Start, Select, Stop, Pause, Resume, Toggle };

struct RemoteCommand {
  Remote what = Remote::Raise;
  std::int32_t gloveId = 0;  // Start and Select
};

// Where the running program takes the commands of later ones.
class RemoteReceiver {
 public:
  virtual ~RemoteReceiver() = default;
  virtual void Carry(const RemoteCommand& command) = 0;
  // Why `command` cannot be carried out now (the caller is then told so, and nothing is done);
  // empty when it can.
  virtual std::string Refusal(const RemoteCommand& command) const = 0;
  // "idle", "running", "paused" or "waiting for the glove".
  virtual std::string State() const = 0;
  // Beside the State, what the glove's fingers hold now: the tilt scrolls, a drag's button is
  // kept down. False while no run holds them.
  virtual bool Scrolling() const { return false; }
  virtual bool DragHeld() const { return false; }
};

// The running program's side: holds the session's name or lock for as long as it lives.
class SessionInstance {
 public:
  virtual ~SessionInstance() = default;
  // Commands from now on go to `receiver`; with none (null), they are answered and dropped.
  virtual void SetReceiver(RemoteReceiver* receiver) = 0;
  // The receiver's State, Scrolling or DragHeld has changed: tells whoever listens.
  virtual void StateChanged() = 0;
};

struct SessionClaim {
  enum Outcome {
    First,        // this program is the session's one: it runs, `instance` is set
    Handed,       // the running program has taken the command
    NoneRunning,  // a command for a running program, and there is none
    Refused,      // another program runs and cannot take the command; `detail` says why
  };
  Outcome outcome = Refused;
  std::unique_ptr<SessionInstance> instance;
  std::string detail;
};

// A claim with no instance: the outcome and, for Refused, why.
inline SessionClaim Claimed(SessionClaim::Outcome outcome, std::string detail = {}) {
  SessionClaim claim;
  claim.outcome = outcome;
  claim.detail = std::move(detail);
  return claim;
}

// Looks at the session bus before the toolkit starts, which it then does not hold up: a bus
// that does not answer would otherwise stop the toolkit's start without a limit. The connection
// made here is the one that ClaimSession uses.
void PrepareSession();

// Raise, Start and Select ask for a program that runs: this one when none does (First), or the
// running one (Handed). Stop, Pause, Resume and Toggle are for the running one only (Handed or
// NoneRunning). Never waits long on the outside world: a bus that does not answer counts as none.
SessionClaim ClaimSession(const RemoteCommand& command);

}  // namespace platform
