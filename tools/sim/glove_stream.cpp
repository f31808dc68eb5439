#include "tools/sim/glove_stream.h"

#include <algorithm>
#include <chrono>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds PeriodOf(double packetsPerSecond) {
  const double rate = std::min(std::max(packetsPerSecond, 0.1), 100000.0);
  return std::chrono::nanoseconds(static_cast<long long>(1e9 / rate));
}

}  // namespace

GloveStream::GloveStream(SimGlove& glove, double packetsPerSecond, Source source)
    : glove_(glove), period_(PeriodOf(packetsPerSecond)), source_(std::move(source)) {}

GloveStream::~GloveStream() { Stop(); }

void GloveStream::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void GloveStream::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void GloveStream::Run() {
  Clock::time_point started = Clock::now();
  Clock::time_point next = started;
  while (!stop_ && !glove_.vanished()) {
    // Listen until the next packet is due (or a while, when not streaming), so that a command
    // is seen within a packet's time.
    const Clock::time_point now = Clock::now();
    int waitMs = 50;
    if (streaming_)
      waitMs = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));
    for (Command command : glove_.Receive(waitMs)) {
      if (command == Command::Start && !streaming_) {
        started = next = Clock::now();
        streaming_ = true;
      } else if (command == Command::Stop) {
        streaming_ = false;
      }
      if (onCommand_) onCommand_(command, sent_);
    }
    if (!streaming_ || Clock::now() < next) continue;

    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const Packet packet = EncodePacket(source_(seconds));
    if (glove_.TrySend(packet.data(), packet.size()))
      ++sent_;
    else
      ++dropped_;
    next += period_;
    // Far behind (the machine was busy): carry on from now rather than send a burst.
    if (Clock::now() - next > 10 * period_) next = Clock::now();
  }
}

}  // namespace sim
