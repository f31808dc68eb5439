#include "platform/run_watch.h"

namespace platform {

std::unique_ptr<RunWatch> WatchRuns(RunStateChanged) { return nullptr; }

}  // namespace platform
