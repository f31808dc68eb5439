/*
 * Plays recorded chunks to the glove's line from a thread of its own, which also listens for the
 * commands that start and stop the playing. Start does nothing while a thread is still joinable,
 * so a new run needs Stop first.
 */
#include "tools/sim/replay_stream.h"

#include <algorithm>
#include <chrono>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ReplayStream::ReplayStream(SimGlove& glove, std::vector<recording::Chunk> chunks)
    : glove_(glove), chunks_(std::move(chunks)) {}

ReplayStream::~ReplayStream() { Stop(); }

void ReplayStream::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void ReplayStream::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void ReplayStream::Run() {
  bool playing = false;
  std::size_t next = 0;
  Clock::time_point started;
  // Counted from the start and not from the previous chunk, so that delays do not add up.
  auto due = [&](std::size_t i) {
    return started + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(chunks_[i].seconds));
  };
  while (!stop_ && !glove_.vanished()) {
    // Listen until the next chunk is due, so that a command is seen at once and a chunk goes
    // out on time.
    int waitMs = 50;
    // A chunk already overdue gives 0, and the upper limit of 50 ms lets a stop be noticed during
    // a long gap.
    if (playing && next < chunks_.size())
      waitMs = static_cast<int>(std::clamp<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(due(next) - Clock::now()).count(),
          0, 50));
    for (Command command : glove_.Receive(waitMs)) {
      // `playing` stays set after the last chunk, so a replay begins only after a Stop command.
      if (command == Command::Start && !playing) {
        started = Clock::now();
        playing = true;
        finished_ = false;
        next = 0;
      } else if (command == Command::Stop) {
        playing = false;
      }
      if (onCommand_) onCommand_(command, sent_);
    }
    // Chunks that fell behind go out together here, in order.
    while (playing && next < chunks_.size() && Clock::now() >= due(next)) {
      glove_.Send(chunks_[next].bytes);
      ++sent_;
      ++next;
    }
    if (playing && next == chunks_.size()) finished_ = true;
  }
}

}  // namespace sim
