#include "setup/pointing_glove.h"

namespace setup {

namespace {

// Positions the window has not taken yet are let go beyond this (a window that stopped
// taking them must not make the worker's memory grow): about a minute of packets.
constexpr std::size_t kMaxWaiting = 6000;

}  // namespace

void PointingGlove::Start(const DataGlove& stored, const Feel& feel, PointingPoint at, int width,
                          int height) {
  Stop();
  cursor_.Place(at, width, height);
  rules_.SetFeel(feel);
  rules_.Start();
  pace_.Restart();
  applied_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    state_ = LiveSample::kOpening;
    error_.clear();
  }
  LiveSampler::Options options;
  options.onSample = [this] { OnSample(); };
  sampler_.Start(stored, options);
}

void PointingGlove::Stop() {
  sampler_.Stop();
  rules_.ReleaseHeld();
}

void PointingGlove::OnSample() {
  const LiveSample sample = sampler_.Latest();
  PointingEvent event;
  bool moved = false;
  // The rules once per packet, paced by its arrival, as a run applies them.
  if (sample.packets != applied_) {
    applied_ = sample.packets;
    rules_.Apply(sample.glove, true, pace_.Applied(PacketPace::Clock::now()));
    event.at = cursor_.at();
    event.seconds = sample.seconds;
    event.select = cursor_.TakePresses() > 0;
    event.settled = sample.packets >= static_cast<std::uint64_t>(DataGlove::kWindow);
    moved = true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (moved) {
    // Selections are never the ones let go.
    if (events_.size() >= kMaxWaiting && !events_.front().select) events_.erase(events_.begin());
    events_.push_back(event);
  }
  state_ = sample.state;
  error_ = sample.error;
}

void PointingGlove::Take(std::vector<PointingEvent>& events, LiveSample::State& state,
                         std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  events.swap(events_);
  events_.clear();
  state = state_;
  error = error_;
}

}  // namespace setup
