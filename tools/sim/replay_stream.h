// The glove played back from a recording: on "ssss" the recorded bytes go out again, each chunk
// at the moment after "ssss" at which it arrived when it was recorded; "eeee" stops it, and the
// next "ssss" starts the recording over.
//
// Threading: as GloveStream, the playing runs on a thread of its own between Start and Stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "setup/glove_recording.h"
#include "tools/sim/sim_glove.h"

namespace sim {

class ReplayStream {
 public:
  using CommandHandler = std::function<void(Command command, std::uint64_t chunksSent)>;

  ReplayStream(SimGlove& glove, std::vector<recording::Chunk> chunks);
  ~ReplayStream();
  ReplayStream(const ReplayStream&) = delete;
  ReplayStream& operator=(const ReplayStream&) = delete;

  void OnCommand(CommandHandler handler) { onCommand_ = std::move(handler); }
  void Start();
  void Stop();

  std::uint64_t chunksSent() const { return sent_; }
  // True once a whole recording has gone out since the last "ssss".
  bool finished() const { return finished_; }

 private:
  void Run();

  SimGlove& glove_;
  const std::vector<recording::Chunk> chunks_;
  CommandHandler onCommand_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

}  // namespace sim
