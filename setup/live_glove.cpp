/*
 * Carries the sampler's state from its worker to the GUI thread. OnSample runs the rules and
 * stores a picture under the mutex, and Poll copies it out. serial_ counts the stored changes and
 * taken_ remembers the last one fetched, so several changes between two polls yield only the
 * newest.
 */
#include "setup/live_glove.h"

void LiveGlove::Start(const DataGlove& stored, bool calibrate) {
  // The old worker must be joined before the resets below, because it uses preview_ and
  // appliedPackets_ without the lock.
  Stop();
  preview_.Start();
  appliedPackets_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_ = GloveSnapshot{};
    latest_.type = stored.type;
    state_ = State::kOpening;
    error_.clear();
    ++serial_;
  }
  setup::LiveSampler::Options options;
  options.calibrate = calibrate;
  options.onSample = [this] { OnSample(); };
  sampler_.Start(stored, options);
}

void LiveGlove::Stop() { sampler_.Stop(); }

void LiveGlove::OnSample() {
  const setup::LiveSample sample = sampler_.Latest();
  // The rules once per packet, as a run applies them; a change of state alone is no pass.
  if (sample.packets != appliedPackets_) {
    appliedPackets_ = sample.packets;
    preview_.Apply(sample.glove);
  }
  GloveSnapshot shot = TakeSnapshot(sample.glove, preview_);
  shot.live = sample.state == State::kStreaming && sample.packets > 0;
  shot.rangesKnown = sample.started;
  shot.packets = sample.packets;
  std::lock_guard<std::mutex> lock(mutex_);
  latest_ = shot;
  state_ = sample.state;
  error_ = sample.error;
  ++serial_;
}

bool LiveGlove::Poll(GloveSnapshot& snapshot, State& state, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (serial_ == taken_) return false;
  taken_ = serial_;
  snapshot = latest_;
  state = state_;
  error = error_;
  return true;
}
