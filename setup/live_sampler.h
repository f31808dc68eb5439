// A glove's live stream on a worker thread: the port opened and read as a run reads it, each
// packet through a copy of the stored glove record (by its stored ranges, or calibrating new
// ones), and the newest state kept for a front end to take at its own pace. Opening, reading
// and the closing "eeee" all happen on the worker, so that no call here waits on the port.
//
// Threading: Start, Stop and the getters belong to one thread (a window's GUI thread, a
// command's main thread); the worker only fills the sample. `onSample` runs on the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "glove/data_glove.h"
#include "setup/calibration.h"

namespace recording {
class Writer;
}

namespace setup {

struct LiveSample {
  enum State {
    kOpening,    // the worker is opening the port
    kStreaming,  // the port is open and "ssss" sent
    kFailed,     // the port could not be opened (see error)
    kSilent,     // the glove sent nothing for silentSeconds; the stream has ended
    kStopped,    // Stop was called
  };
  State state = kOpening;
  std::string error;  // kFailed: what failed, with the system's reason
  DataGlove glove;    // the record as it is after the newest packet
  std::uint64_t packets = 0;
  double seconds = 0;        // since "ssss" was sent
  bool started = false;      // the ranges and flexion mean something (calibrating: once the
                             // history holds ten real samples; monitoring: always)
  std::uint64_t serial = 0;  // grows with every change, so a poll can see whether anything did
};

class LiveSampler {
 public:
  struct Options {
    bool calibrate = false;               // widen new ranges instead of using the stored ones
    recording::Writer* record = nullptr;  // every byte received also goes there (kept open
                                          // by the caller; closed by it after Stop)
    double silentSeconds = 4.0;           // a glove silent this long is taken as gone
    std::function<void()> onSample;       // runs on the worker after each change
  };

  LiveSampler() = default;
  ~LiveSampler() { Stop(); }
  LiveSampler(const LiveSampler&) = delete;
  LiveSampler& operator=(const LiveSampler&) = delete;

  // Starts streaming `stored`'s port on the worker (a sampler that runs is stopped first).
  void Start(const DataGlove& stored, const Options& options);
  // Ends the stream: the worker sends "eeee", closes the port and is joined. Waits at most one
  // read (a quarter of a second) and the closing write.
  void Stop();
  bool Running() const { return worker_.joinable(); }

  // The newest sample.
  LiveSample Latest() const;
  // The newest sample into `sample` when it changed since `sample.serial`; never blocks longer
  // than a copy.
  bool Poll(LiveSample& sample) const;
  // Calibrating: the outcome per finger as it stands (meaningful once the sample has started).
  std::vector<FingerCalibration::Finger> CalibrationResult() const;

 private:
  void Run(DataGlove stored, Options options);
  void Publish(LiveSample::State state, const std::string& error, const DataGlove* glove,
               std::uint64_t packets, double seconds, bool started);

  std::thread worker_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  LiveSample sample_;
  std::vector<FingerCalibration::Finger> calibration_;
  std::function<void()> onSample_;
};

}  // namespace setup
