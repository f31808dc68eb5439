// The glove that the set-up window shows, live: the set-up library's sampler on the glove's
// port, with the program's pointer rules applied to every packet on the sampler's worker (as a
// run applies them) and the newest picture kept for the window to take at its own pace.
//
// Threading: Start, Stop, Poll and CalibrationResult belong to the GUI thread; the rules'
// preview runs on the sampler's worker.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "setup/glove_snapshot.h"
#include "setup/live_sampler.h"
#include "setup/rules_preview.h"

class LiveGlove {
 public:
  using State = setup::LiveSample::State;

  LiveGlove() = default;
  ~LiveGlove() { Stop(); }
  LiveGlove(const LiveGlove&) = delete;
  LiveGlove& operator=(const LiveGlove&) = delete;

  // Opens `stored`'s port on the sampler's worker and streams it: by its stored ranges, or
  // calibrating new ones. Both buttons start released, as at the start of a run.
  void Start(const DataGlove& stored, bool calibrate);
  // "eeee" to the glove and the port closed; waits at most one read.
  void Stop();
  bool Running() const { return sampler_.Running(); }

  // The newest picture, its state and (failed) the reason; true when any of them changed
  // since the last call.
  bool Poll(GloveSnapshot& snapshot, State& state, std::string& error);
  // Calibrating: the outcome per finger as it stands.
  std::vector<setup::FingerCalibration::Finger> CalibrationResult() const {
    return sampler_.CalibrationResult();
  }

 private:
  void OnSample();  // on the sampler's worker

  setup::LiveSampler sampler_;
  RulesPreview preview_;              // the worker's while the sampler runs
  std::uint64_t appliedPackets_ = 0;  // the worker's

  mutable std::mutex mutex_;  // guards what follows
  GloveSnapshot latest_;
  State state_ = State::kOpening;
  std::string error_;
  std::uint64_t serial_ = 0;
  std::uint64_t taken_ = 0;
};
