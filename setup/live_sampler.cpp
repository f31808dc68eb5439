/*
 * Runs one glove session on a worker thread. Start resets the sample and launches Run, which opens
 * the port, reads until it is told to stop or the glove falls silent, and reports through Publish;
 * Stop raises the flag and joins. The sample and the calibration result are shared under the
 * mutex, while onSample_ is set only when no worker runs.
 */
#include "setup/live_sampler.h"

#include <memory>

#include "setup/glove_session.h"

namespace setup {

void LiveSampler::Start(const DataGlove& stored, const Options& options) {
  Stop();
  stop_ = false;
  onSample_ = options.onSample;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The serial carries on over a restart: a poller that holds 57 from the last stream sees 58,
    // not a fresh count that could equal its own.
    const std::uint64_t serial = sample_.serial;
    sample_ = LiveSample();
    sample_.glove = stored;
    sample_.serial = serial + 1;
    calibration_.clear();
  }
  worker_ = std::thread(&LiveSampler::Run, this, stored, options);
}

void LiveSampler::Stop() {
  // A worker that ended by itself, after a failure or silence, stays joinable until it is joined
  // here, so Running is true until then.
  if (!worker_.joinable()) return;
  stop_ = true;
  worker_.join();
}

LiveSample LiveSampler::Latest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sample_;
}

bool LiveSampler::Poll(LiveSample& sample) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sample.serial == sample_.serial) return false;
  sample = sample_;
  return true;
}

std::vector<FingerCalibration::Finger> LiveSampler::CalibrationResult() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calibration_;
}

void LiveSampler::Publish(LiveSample::State state, const std::string& error, const DataGlove* glove,
                          std::uint64_t packets, double seconds, bool started) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sample_.state = state;
    sample_.error = error;
    // Null keeps the record of the previous call, as after a read that completed no packet.
    if (glove) sample_.glove = *glove;
    sample_.packets = packets;
    sample_.seconds = seconds;
    sample_.started = started;
    ++sample_.serial;
  }
  // Called with the lock released, since the callback may call Latest, which takes the same
  // non-recursive mutex.
  if (onSample_) onSample_();
}

void LiveSampler::Run(DataGlove stored, Options options) {
  GloveSession session;
  std::string error;
  if (!session.Open(stored.comport, error)) {
    Publish(LiveSample::kFailed, error, nullptr, 0, 0, false);
    return;
  }
  if (options.record) session.RecordTo(options.record);

  // Monitoring reads through the stored ranges; calibrating through the calibration's record.
  std::unique_ptr<FingerCalibration> calibration;
  DataGlove monitored = stored;
  monitored.Reset();
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    monitored.fmin[f] = stored.fmin[f];
    monitored.fmax[f] = stored.fmax[f];
  }
  if (options.calibrate) calibration = std::make_unique<FingerCalibration>(stored);
  DataGlove& glove = calibration ? calibration->glove() : monitored;
  const auto started = [&] { return !calibration || calibration->started(); };

  Publish(LiveSample::kStreaming, std::string(), &glove, 0, 0, started());
  LiveSample::State end = LiveSample::kStopped;
  while (!stop_) {
    // Received bytes count here, not whole packets. Open starts this clock too, so a glove that
    // never sends anything also ends as silent.
    if (session.SecondsSinceLastByte() >= options.silentSeconds) {
      end = LiveSample::kSilent;
      break;
    }
    // Waits a quarter of a second at the most, so that Stop is seen soon.
    const bool packet = session.ReadPacket(glove);
    if (packet && calibration) {
      calibration->PacketProcessed();
      // This lock ends with the block, before Publish takes the mutex again.
      std::lock_guard<std::mutex> lock(mutex_);
      calibration_ = calibration->Result();
    }
    Publish(LiveSample::kStreaming, std::string(), packet ? &glove : nullptr, session.packets(),
            session.SecondsSinceStart(), started());
  }
  const std::uint64_t packets = session.packets();
  const double seconds = session.SecondsSinceStart();
  // The port is closed before the final state goes out, so whoever sees that state finds the port
  // released.
  session.Close();  // "eeee", then the port is let go
  Publish(end, std::string(), &glove, packets, seconds, started());
}

}  // namespace setup
