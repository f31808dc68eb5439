// The glove's own behaviour: it starts streaming on "ssss", stops on "eeee", and while streaming
// sends packets at a steady rate, each from the sample that the source gives for that moment.
//
// Threading: the stream runs on a thread of its own between Start and Stop. The counters and
// `streaming` may be read from any thread; the source and the command callback are called on
// the stream's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace sim {

class GloveStream {
 public:
  // The sample to send, given the seconds since the stream was started by "ssss".
  using Source = std::function<RawSample(double secondsSinceStart)>;
  // Told about each command, with the number of packets sent so far.
  using CommandHandler = std::function<void(Command command, std::uint64_t packetsSent)>;

  GloveStream(SimGlove& glove, double packetsPerSecond, Source source);
  ~GloveStream();
  GloveStream(const GloveStream&) = delete;
  GloveStream& operator=(const GloveStream&) = delete;

  void OnCommand(CommandHandler handler) { onCommand_ = std::move(handler); }

  void Start();
  void Stop();

  bool streaming() const { return streaming_; }
  std::uint64_t packetsSent() const { return sent_; }
  // Packets that the line could not take because nobody read the other end.
  std::uint64_t packetsDropped() const { return dropped_; }

 private:
  void Run();

  SimGlove& glove_;
  const std::chrono::nanoseconds period_;
  Source source_;
  CommandHandler onCommand_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> streaming_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::thread thread_;
};

}  // namespace sim
