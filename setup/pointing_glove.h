// A glove driving a pointing test's cursor: the set-up library's sampler on the glove's port,
// and the program's own pointer rules, in the glove's way with its values, applied to every
// packet on the sampler's worker as a run applies them, onto a PointingCursor instead of the
// desktop. The cursor's positions and selections wait, with the packet's time, for the window
// to take them at its own pace.
//
// Threading: Start, Stop and Take belong to one thread (the window's GUI thread); the rules run
// on the sampler's worker.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "link/packet_pace.h"
#include "pointer/feel.h"
#include "pointer/pointer_rules.h"
#include "setup/live_sampler.h"
#include "setup/pointing_cursor.h"
#include "setup/pointing_task.h"

namespace setup {

struct PointingEvent {
  PointingPoint at;     // the cursor after the packet
  double seconds = 0;   // the packet's time since the stream began
  bool select = false;  // the packet pressed the left button
  // The glove's averages hold only real samples (before that a resting hand seems to move).
  bool settled = false;
};

class PointingGlove {
 public:
  PointingGlove() = default;
  ~PointingGlove() { Stop(); }
  PointingGlove(const PointingGlove&) = delete;
  PointingGlove& operator=(const PointingGlove&) = delete;

  // Streams `stored`'s port by its stored ranges, with `feel`; the cursor starts at `at` in a
  // `width` x `height` area, both buttons released.
  void Start(const DataGlove& stored, const Feel& feel, PointingPoint at, int width, int height);
  // "eeee" to the glove and the port closed; waits at most one read.
  void Stop();
  bool Running() const { return sampler_.Running(); }

  // What happened since the last call, in order, and the stream's state (and, failed, why).
  void Take(std::vector<PointingEvent>& events, LiveSample::State& state, std::string& error);

 private:
  void OnSample();  // on the sampler's worker

  LiveSampler sampler_;
  // The worker's while the sampler runs.
  PointingCursor cursor_;
  PointerRules rules_{cursor_};
  PacketPace pace_;
  std::uint64_t applied_ = 0;

  std::mutex mutex_;  // guards what follows
  std::vector<PointingEvent> events_;
  LiveSample::State state_ = LiveSample::kOpening;
  std::string error_;
};

}  // namespace setup
