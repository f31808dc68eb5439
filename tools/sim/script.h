// A glove described as data: what it sends, and when. A script is a list of steps; each waits
// its delay (from the end of the step before) and then writes its bytes in one write, so the
// bytes of one step arrive together and a gap exists only where a delay says so.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <thread>
#include <vector>

#include "tools/sim/glove_packet.h"

namespace sim {

class SimGlove;

struct Step {
  std::vector<std::uint8_t> bytes;
  std::chrono::milliseconds delayBefore{0};
  // Start the delay only once the host has read every byte sent before, so that a gap is a gap
  // in what the host sees even when the host was slow to read.
  bool afterHostRead = false;
};

using Script = std::vector<Step>;
using Bytes = std::vector<std::uint8_t>;

// Byte strings to build steps from.
Bytes Join(std::initializer_list<Bytes> parts);
Bytes HeaderBytes();
Bytes PayloadBytes(const Payload& payload);
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count);

// Plays the steps in order on the calling thread; false when a write failed.
bool Play(SimGlove& glove, const Script& script);

// Plays a script on a thread of its own, from construction on; Wait (or the destructor) joins.
class Player {
 public:
  Player(SimGlove& glove, Script script);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  // Waits until every step is written; false when a write failed.
  bool Wait();

 private:
  bool ok_ = true;  // before thread_: the thread writes it
  std::thread thread_;
};

}  // namespace sim
