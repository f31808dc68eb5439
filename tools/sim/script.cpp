/*
 * Builds byte sequences for a simulated glove and plays scripts of them step by step, either in
 * the caller's thread or, through Player, in a thread of its own.
 */
#include "tools/sim/script.h"

#include <algorithm>

#include "tools/sim/sim_glove.h"

namespace sim {

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes HeaderBytes() { return Bytes(std::begin(kHeader), std::end(kHeader)); }

Bytes PayloadBytes(const Payload& payload) { return Bytes(payload.begin(), payload.end()); }

// Limits both ends to the bytes there are: from 3, count 10 of 5 bytes gives the last 2.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  from = std::min(from, bytes.size());
  count = std::min(count, bytes.size() - from);
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

bool Play(SimGlove& glove, const Script& script) {
  for (const Step& step : script) {
    // The delay counts from the host's reading, so this wait comes first. A failure ends the
    // script.
    if (step.afterHostRead && !glove.WaitUntilRead(10000)) return false;
    if (step.delayBefore.count() > 0) std::this_thread::sleep_for(step.delayBefore);
    if (!step.bytes.empty() && !glove.Send(step.bytes)) return false;
  }
  return true;
}

// The thread uses `glove` by reference, so the glove must outlive it.
Player::Player(SimGlove& glove, Script script)
    : thread_([this, &glove, script = std::move(script)] { ok_ = Play(glove, script); }) {}

Player::~Player() { Wait(); }

// Joining first makes the result final before it is read.
bool Player::Wait() {
  if (thread_.joinable()) thread_.join();
  return ok_;
}

}  // namespace sim
