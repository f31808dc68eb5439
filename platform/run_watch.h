// What the running program does with its glove, for the set-up window: it lets go of a port
// that a run wants. Linux: the State property of io.github.trevani.Trevani on the session bus
// and the owner of that name, watched from the toolkit's loop. Windows: the toolkit's IPC asked
// for the State every half second.
//
// Threading: GUI thread only; `changed` is called from the toolkit's event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class RunWatch {
 public:
  virtual ~RunWatch() = default;
};

// The running program's State each time it changes: "idle", "running", "paused", "waiting for
// the glove", or empty once no program owns the name. Never waits on the bus: the connection
// is made in the background with the bus's usual limit.
using RunStateChanged = std::function<void(const std::string& state)>;
std::unique_ptr<RunWatch> WatchRuns(RunStateChanged changed);

}  // namespace platform
